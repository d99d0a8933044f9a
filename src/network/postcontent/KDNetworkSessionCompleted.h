#pragma once
// A fitness event: a finished training session.
#include "network/postcontent/KDNetworkFitnessEvent.h"

#include <QtGlobal>

class KDNetworkSessionCompleted : public KDNetworkFitnessEvent {
public:
    quint32 sportTypeId = 0;
    quint32 repetitions = 0;
    quint32 duration = 0;
};
