#pragma once
// A fitness event: a new personal record.
#include "network/postcontent/KDNetworkFitnessEvent.h"

#include <QtGlobal>

class KDNetworkRecordSet : public KDNetworkFitnessEvent {
public:
    quint32 sportTypeId = 0;
    quint32 record = 0;
    quint32 duration = 0;
};
