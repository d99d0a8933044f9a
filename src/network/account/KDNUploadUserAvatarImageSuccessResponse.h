#pragma once
// The reply to an avatar upload: the picture's new URL ("avatarUrl"). Immutable.
#include "network/engine/KDNSuccessResponse.h"

#include <QString>

class KDNUploadUserAvatarImageSuccessResponse : public KDNSuccessResponse {
public:
    KDNUploadUserAvatarImageSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary);

    QString avatarUrl() const { return m_avatarUrl; }

private:
    QString m_avatarUrl;
};
