#pragma once
// Where the user stands with an achievement item (the "state" object of a synchronisation reply):
// its state word, whether and how far it is fulfilled, when each state was reached
// ("stateReached"), its values and the resource that earned it. A plain, copyable value; a time
// the reply did not give is invalid, a value list it did not give (or gave empty) is empty.
#include "network/gamification/KDNetworkGamificationDataValue.h"

#include <QDateTime>
#include <QList>
#include <QString>

class KDNetworkGamificationDataState {
public:
    QString currentState; // "hidden", "secret", "visible" or "awarded"
    bool fulfilled = false;
    float fulfilledPercentage = 0.0f; // as sent (0 to 1)
    QDateTime stateReachedAwarded;
    QDateTime stateReachedVisible;
    QDateTime stateReachedSecret;
    QDateTime stateReachedHidden;
    QList<KDNetworkGamificationDataValue> values;
    QString relatedResourceType; // for example "run_session"
    qint64 relatedResourceId = 0;
};
