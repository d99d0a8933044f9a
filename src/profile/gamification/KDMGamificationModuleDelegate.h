#pragma once
// Told by the achievement module, on the main queue, about the badges a synchronisation found newly
// fulfilled (possibly none; null when the reply said nothing changed).
#include "database/gamification/KDDatabaseGamificationData.h"

#include <QList>

#include <optional>

class KDMGamificationModuleDelegate {
public:
    virtual ~KDMGamificationModuleDelegate() = default;
    virtual void didReceiveNewBadgesAfterSessionUpload(const std::optional<QList<KDDatabaseGamificationData::Ptr>> &badges) = 0;
};
