#pragma once
// A fitness event: the user's level, training day and goal.
#include "network/postcontent/KDNetworkFitnessEvent.h"

#include <QtGlobal>

class KDNetworkLevelInfo : public KDNetworkFitnessEvent {
public:
    quint32 trainingsDay = 0;
    quint32 trainingsDaysTotal = 0;
    quint32 level = 0;
    quint32 sportTypeId = 0;
    quint32 goal = 0;
    quint32 repetitions = 0;
    quint32 repetitionsToGo = 0;
    quint32 duration = 0;
    quint32 record = 0;
};
