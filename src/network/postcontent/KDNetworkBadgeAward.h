#pragma once
// A fitness event: a badge awarded (its name, picture base URL and content name).
#include "network/postcontent/KDNetworkFitnessEvent.h"

#include <QString>

class KDNetworkBadgeAward : public KDNetworkFitnessEvent {
public:
    QString badgeName;
    QString pictureBaseUrl;
    QString contentName;
};
