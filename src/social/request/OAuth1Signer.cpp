/*
 * Builds the OAuth 1.0a HMAC-SHA1 Authorization header for a request. authorizationHeader gathers
 * the body parameters, the oauth_ protocol parameters and the URL's query items.
 * signatureBaseString normalizes these with baseURL and percentEncode, and signature computes the
 * HMAC-SHA1 over the result. The header lists only the oauth_ fields plus the signature.
 */
#include "social/request/OAuth1Signer.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>

#include <algorithm>

namespace OAuth1Signer {

QByteArray percentEncode(const QString &text)
{
    // QByteArray::toPercentEncoding leaves exactly the unreserved set of RFC 3986 as it is.
    return text.toUtf8().toPercentEncoding();
}

QByteArray baseURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The port is left out when it is the scheme's default. Example: https on port 443 gives no
    // port, while https on port 8443 keeps :8443.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    QString text = scheme + QStringLiteral("://") + url.host().toLower();
    if (url.port(defaultPort) != defaultPort)
        text += QLatin1Char(':') + QString::number(url.port());
    text += url.path(QUrl::FullyEncoded);
    return text.toUtf8();
}

QByteArray signatureBaseString(const QByteArray &method, const QUrl &url, const Parameters &parameters)
{
    QList<QPair<QByteArray, QByteArray>> encoded;
    for (const auto &parameter : parameters)
        encoded.append({percentEncode(parameter.first), percentEncode(parameter.second)});
    // Sorting the encoded pairs orders them by name, then by value for repeated names.
    std::sort(encoded.begin(), encoded.end());
    QByteArrayList pairs;
    for (const auto &parameter : encoded)
        pairs.append(parameter.first + '=' + parameter.second);
    // The base URL and the joined pairs are encoded a second time, so their own & and = characters
    // become %26 and %3D.
    return method.toUpper() + '&' + percentEncode(QString::fromUtf8(baseURL(url))) + '&'
         + percentEncode(QString::fromUtf8(pairs.join('&')));
}

QByteArray signature(const QByteArray &baseString, const QString &consumerSecret, const QString &tokenSecret)
{
    const QByteArray key = percentEncode(consumerSecret) + '&' + percentEncode(tokenSecret);
    return QMessageAuthenticationCode::hash(baseString, key, QCryptographicHash::Sha1).toBase64();
}

QByteArray authorizationHeader(const QByteArray &method, const QUrl &url, const Parameters &parameters,
                               const Credentials &credentials, const QString &nonce, qint64 timestamp)
{
    Parameters oauth{{QStringLiteral("oauth_consumer_key"), credentials.consumerKey},
                     {QStringLiteral("oauth_nonce"), nonce},
                     {QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1")},
                     {QStringLiteral("oauth_timestamp"), QString::number(timestamp)},
                     {QStringLiteral("oauth_token"), credentials.token},
                     {QStringLiteral("oauth_version"), QStringLiteral("1.0")}};
    Parameters all = parameters + oauth;
    // Query items are included in the signature but not in the header; they stay in the URL.
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        all.append(item);
    const QByteArray signed_ = signature(signatureBaseString(method, url, all), credentials.consumerSecret, credentials.tokenSecret);
    oauth.append({QStringLiteral("oauth_signature"), QString::fromLatin1(signed_)});
    // The header fields are sorted by name, and the request parameters are left out of the header.
    std::sort(oauth.begin(), oauth.end());
    QByteArrayList fields;
    for (const auto &parameter : oauth)
        fields.append(percentEncode(parameter.first) + "=\"" + percentEncode(parameter.second) + '"');
    return "OAuth " + fields.join(", ");
}

} // namespace OAuth1Signer
