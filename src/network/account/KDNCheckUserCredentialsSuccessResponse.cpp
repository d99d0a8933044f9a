/*
 * Decides from the reply's "exists" entry whether the credential belongs to an account.
 */
#include "network/account/KDNCheckUserCredentialsSuccessResponse.h"

KDNCheckUserCredentialsSuccessResponse::KDNCheckUserCredentialsSuccessResponse(int httpStatusCode,
                                                                               std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
{
    const QVariant exists = dictionary().value(QStringLiteral("exists"));
    // Only the exact lowercase text counts: a JSON boolean true, "TRUE" or a missing key all give
    // false.
    m_credentialExists = exists.typeId() == QMetaType::QString && exists.toString() == QLatin1String("true");
}
