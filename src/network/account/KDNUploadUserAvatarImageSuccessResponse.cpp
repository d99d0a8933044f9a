/*
 * Keeps the avatar URL that the server reports for an uploaded image, read once from the reply's
 * "avatarUrl" when the response is built.
 */
#include "network/account/KDNUploadUserAvatarImageSuccessResponse.h"

#include "network/engine/KDNJson.h"

KDNUploadUserAvatarImageSuccessResponse::KDNUploadUserAvatarImageSuccessResponse(int httpStatusCode,
                                                                                 std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , m_avatarUrl(KDNJson::string(dictionary(), QStringLiteral("avatarUrl")))
{
}
