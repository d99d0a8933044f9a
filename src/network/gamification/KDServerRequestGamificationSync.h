#pragma once
// The achievement synchronisation (POST "/users/gamification/sync"): body {"lastUpdatedAt": the
// time as server-time text, or "0" for none (a user's first synchronisation)}. Answered as
// KDNetworkGamificationDataSuccessResponse; 204 means nothing new.
#include "network/engine/KDServerOperation.h"

#include <QDateTime>

class KDServerRequestGamificationSync : public KDServerOperation {
public:
    explicit KDServerRequestGamificationSync(const QDateTime &lastUpdatedAt);

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;
};
