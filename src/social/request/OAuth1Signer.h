#pragma once
// OAuth 1.0a request signing with HMAC-SHA1, as the Twitter REST interface expects it: the
// signature base string is METHOD & encoded base URL & encoded sorted parameters (the URL's query,
// form-encoded body parameters and the oauth_* parameters; multipart bodies are not signed), the key
// is encoded consumer secret & encoded token secret, and the result travels in an
// "Authorization: OAuth ..." header. Encoding is RFC 3986's: only A-Z a-z 0-9 - . _ ~ stay as they
// are. Pure functions; any thread.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace OAuth1Signer {

using Parameters = QList<QPair<QString, QString>>;

struct Credentials {
    QString consumerKey;
    QString consumerSecret;
    QString token;
    QString tokenSecret;
};

QByteArray percentEncode(const QString &text);
// The URL without query and fragment, scheme and host in lower case, a default port left out.
QByteArray baseURL(const QUrl &url);
QByteArray signatureBaseString(const QByteArray &method, const QUrl &url, const Parameters &parameters);
// Base64 of HMAC-SHA1(base string, encoded consumer secret & encoded token secret).
QByteArray signature(const QByteArray &baseString, const QString &consumerSecret, const QString &tokenSecret);

// The header value for a request: `parameters` are the body's form parameters (the URL's query is
// added here), `nonce` and `timestamp` the ones to send.
QByteArray authorizationHeader(const QByteArray &method, const QUrl &url, const Parameters &parameters,
                               const Credentials &credentials, const QString &nonce, qint64 timestamp);

} // namespace OAuth1Signer
