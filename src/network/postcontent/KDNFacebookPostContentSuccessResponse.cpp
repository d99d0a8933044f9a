/*
 * Validates a post-content reply. The link is optional, but a given link must be an http or https
 * address with a host, and "post" must be an object whose values are all strings. A reply that
 * fails either check yields no response object.
 */
#include "network/postcontent/KDNFacebookPostContentSuccessResponse.h"

#include <QUrl>

// Only a string can pass. StrictMode makes QUrl reject malformed text that a tolerant parse would
// accept, and the scheme check ignores case.
bool KDNFacebookPostContentSuccessResponse::isWebAddress(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    const QUrl url(value.toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::optional<QVariantMap> KDNFacebookPostContentSuccessResponse::textObject(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    // An empty map passes, since it has no value to fail the check.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
    }
    return map;
}

std::shared_ptr<KDNFacebookPostContentSuccessResponse> KDNFacebookPostContentSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    const QVariantMap reply = responseDictionary.value_or(QVariantMap());
    const QVariant url = reply.value(QStringLiteral("url"));
    const std::optional<QVariantMap> post = textObject(reply.value(QStringLiteral("post")));
    // No link (absent, null or empty) leaves the post on the feed; a given link is a web address.
    const bool noLink = !url.isValid() || url.isNull() || (url.typeId() == QMetaType::QString && url.toString().isEmpty());
    if ((!noLink && !isWebAddress(url)) || !post)
        return nullptr;
    std::shared_ptr<KDNFacebookPostContentSuccessResponse> response(
        new KDNFacebookPostContentSuccessResponse(httpStatusCode, responseDictionary));
    // No link is stored as a null string.
    response->m_serverURLString = noLink ? QString() : url.toString();
    response->m_parametersDictionary = *post;
    return response;
}
