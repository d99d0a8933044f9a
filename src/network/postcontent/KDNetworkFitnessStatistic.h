#pragma once
// A fitness event: the statistics of a level, a month, a year or of all time (`fitnessType`).
#include "network/postcontent/KDNetworkFitnessEvent.h"

#include <QtGlobal>

class KDNetworkFitnessStatistic : public KDNetworkFitnessEvent {
public:
    enum FitnessType { ByLevel = 1, ByMonth = 2, ByYear = 3, Overall = 4 };

    quint32 sportTypeId = 0;
    quint32 level = 0;
    quint32 month = 0;
    quint32 year = 0;
    quint32 repetitions = 0;
    quint32 repetitionsPerDay = 0;
    quint32 record = 0;
    quint32 duration = 0;
    int fitnessType = 0; // a FitnessType
};
