#include "support/SocialNetworkServer.h"

#include "platform/Keychain.h"
#include "platform/Settings.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

const QString SocialNetworkServer::kConsumerKey = QStringLiteral("test-consumer-key");
const QString SocialNetworkServer::kConsumerSecret = QStringLiteral("test-consumer-secret");
const QString SocialNetworkServer::kAppId = QStringLiteral("862140937518264");

namespace {
const QString kConsumerService = QStringLiteral("pulsory.tests.twitter-consumer");

QString decoded(const QByteArray &text)
{
    QByteArray plusAsSpace = text;
    plusAsSpace.replace('+', ' ');
    return QUrl::fromPercentEncoding(plusAsSpace);
}

// RFC 3986 encoding written out by hand: unreserved characters stay, every other byte is %XX.
QByteArray rfc3986(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_' || u == '~')
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

TestServerReply graphError(int code, const QString &message)
{
    return TestServerReply::json(400, {{QStringLiteral("error"), QVariantMap{{QStringLiteral("message"), message},
                                                                           {QStringLiteral("type"), QStringLiteral("OAuthException")},
                                                                           {QStringLiteral("code"), code}}}});
}
}

SocialNetworkServer::SocialNetworkServer()
{
    m_server.setRequiresApplicationSignature(false);
    installRoutes();
}

SocialNetworkServer::~SocialNetworkServer()
{
    m_server.stop();
}

QString SocialNetworkServer::graphBaseURL() const
{
    return m_server.baseURL() + QStringLiteral("/graph");
}

QString SocialNetworkServer::dialogBaseURL() const
{
    return m_server.baseURL() + QStringLiteral("/m");
}

QString SocialNetworkServer::twitterBaseURL() const
{
    return m_server.baseURL() + QStringLiteral("/twitter");
}

void SocialNetworkServer::install()
{
    const QVariantMap social{
        {QStringLiteral("allowPlainHttp"), true},
        {QStringLiteral("facebook"), QVariantMap{{QStringLiteral("appId"), kAppId},
                                                 {QStringLiteral("graphBaseURL"), graphBaseURL()},
                                                 {QStringLiteral("dialogBaseURL"), dialogBaseURL()}}},
        {QStringLiteral("twitter"), QVariantMap{{QStringLiteral("apiBaseURL"), twitterBaseURL()},
                                                {QStringLiteral("consumerKeychainService"), kConsumerService},
                                                {QStringLiteral("consumerKeyAccount"), QStringLiteral("key")},
                                                {QStringLiteral("consumerSecretAccount"), QStringLiteral("secret")}}}};
    Settings::setShared(std::make_shared<Settings>(Settings::merged(Settings::loadDefault()->values(), {{QStringLiteral("social"), social}})));
    Keychain::shared().setSecret(kConsumerService, QStringLiteral("key"), kConsumerKey);
    Keychain::shared().setSecret(kConsumerService, QStringLiteral("secret"), kConsumerSecret);
}

void SocialNetworkServer::addFacebookToken(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facebookTokens.insert(token);
    m_expiredFacebookTokens.erase(token);
}

void SocialNetworkServer::setFacebookProfile(const QString &token, const QVariantMap &profile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_profiles[token] = profile;
}

void SocialNetworkServer::expireFacebookToken(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_expiredFacebookTokens.insert(token);
}

void SocialNetworkServer::setFriends(const QVariantList &friends)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_friends = friends;
}

void SocialNetworkServer::addTwitterToken(const QString &token, const QString &tokenSecret)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_twitterTokens[token] = tokenSecret;
}

QList<QPair<QString, QString>> SocialNetworkServer::formFields(const QByteArray &encoded)
{
    QList<QPair<QString, QString>> fields;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        fields.append(equals < 0 ? qMakePair(decoded(pair), QString()) : qMakePair(decoded(pair.left(equals)), decoded(pair.mid(equals + 1))));
    }
    return fields;
}

QString SocialNetworkServer::formValue(const QByteArray &encoded, const QString &name)
{
    for (const auto &field : formFields(encoded)) {
        if (field.first == name)
            return field.second;
    }
    return QString();
}

QList<MultipartPart> SocialNetworkServer::multipartParts(const TestServerRequest &request)
{
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return {};
    const QByteArray delimiter = "--" + type.mid(at + 9).trimmed();
    QList<MultipartPart> parts;
    const QByteArray &body = request.body;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            break;
        position += 2; // CRLF after the delimiter
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd);
        if (headersEnd < 0 || next < 0)
            break;
        MultipartPart part;
        for (const QByteArray &line : body.mid(position, headersEnd - position).split('\n')) {
            const QByteArray header = line.trimmed();
            if (header.toLower().startsWith("content-type:"))
                part.contentType = header.mid(13).trimmed();
            const QRegularExpression name(QStringLiteral("[; ]name=\"([^\"]*)\""));
            const QRegularExpression file(QStringLiteral("filename=\"([^\"]*)\""));
            if (header.toLower().startsWith("content-disposition:")) {
                part.name = name.match(QString::fromUtf8(header)).captured(1);
                part.fileName = file.match(QString::fromUtf8(header)).captured(1);
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        position = next + 2;
    }
    return parts;
}

QList<QPair<QString, QString>> SocialNetworkServer::oauthParameters(const QByteArray &authorization)
{
    QList<QPair<QString, QString>> parameters;
    if (!authorization.startsWith("OAuth "))
        return parameters;
    for (const QByteArray &field : authorization.mid(6).split(',')) {
        const QByteArray trimmed = field.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        if (equals < 0)
            continue;
        QByteArray value = trimmed.mid(equals + 1);
        if (value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // RFC 3986 encoding: a "+" is itself, never a space.
        parameters.append({QUrl::fromPercentEncoding(trimmed.left(equals)), QUrl::fromPercentEncoding(value)});
    }
    return parameters;
}

bool SocialNetworkServer::hasValidOAuthSignature(const TestServerRequest &request) const
{
    QList<QPair<QString, QString>> oauth = oauthParameters(request.header("authorization"));
    QString signature;
    QString token;
    QString consumer;
    QList<QPair<QByteArray, QByteArray>> all;
    for (const auto &parameter : oauth) {
        if (parameter.first == QLatin1String("oauth_signature"))
            signature = parameter.second;
        else
            all.append({rfc3986(parameter.first), rfc3986(parameter.second)});
        if (parameter.first == QLatin1String("oauth_token"))
            token = parameter.second;
        if (parameter.first == QLatin1String("oauth_consumer_key"))
            consumer = parameter.second;
    }
    QString tokenSecret;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_twitterTokens.find(token);
        if (it == m_twitterTokens.end() || consumer != kConsumerKey)
            return false;
        tokenSecret = it->second;
    }
    for (const auto &field : formFields(request.query.query(QUrl::FullyEncoded).toUtf8()))
        all.append({rfc3986(field.first), rfc3986(field.second)});
    if (request.header("content-type").startsWith("application/x-www-form-urlencoded")) {
        for (const auto &field : formFields(request.body))
            all.append({rfc3986(field.first), rfc3986(field.second)});
    }
    std::sort(all.begin(), all.end());
    QByteArrayList pairs;
    for (const auto &pair : all)
        pairs.append(pair.first + '=' + pair.second);
    const QString url = QStringLiteral("http://127.0.0.1:%1%2%3").arg(m_server.port()).arg(TestServer::kBasePath, request.path);
    const QByteArray base = request.method.toUtf8() + '&' + rfc3986(url) + '&' + rfc3986(QString::fromUtf8(pairs.join('&')));
    const QByteArray key = rfc3986(kConsumerSecret) + '&' + rfc3986(tokenSecret);
    return QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64() == signature.toLatin1();
}

QString SocialNetworkServer::tokenOf(const TestServerRequest &request) const
{
    QString token = request.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    if (token.isEmpty() && request.header("content-type").startsWith("application/x-www-form-urlencoded"))
        token = formValue(request.body, QStringLiteral("access_token"));
    if (token.isEmpty()) {
        for (const MultipartPart &part : multipartParts(request)) {
            if (part.name == QLatin1String("access_token"))
                token = QString::fromUtf8(part.data);
        }
    }
    return token;
}

TestServerReply SocialNetworkServer::graphTokenCheck(const QString &token) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (token.isEmpty() || !m_facebookTokens.count(token) || m_expiredFacebookTokens.count(token))
        return graphError(190, QStringLiteral("Error validating access token"));
    return TestServerReply::json(200, {});
}

void SocialNetworkServer::installRoutes()
{
    const auto post = [this](const TestServerRequest &request, const auto &) {
        TestServerReply check = graphTokenCheck(tokenOf(request));
        if (check.status != 200)
            return check;
        std::lock_guard<std::mutex> lock(m_mutex);
        return TestServerReply::json(200, {{QStringLiteral("id"), QStringLiteral("1000_%1").arg(m_nextId++)}});
    };
    m_server.addRoute(QStringLiteral("POST"), QStringLiteral("/graph/me/feed"), false, post);
    m_server.addRoute(QStringLiteral("POST"), QStringLiteral("/graph/me/photos"), false, post);

    m_server.addRoute(QStringLiteral("GET"), QStringLiteral("/graph/me"), false, [this](const TestServerRequest &request, const auto &) {
        const QString token = tokenOf(request);
        TestServerReply check = graphTokenCheck(token);
        if (check.status != 200)
            return check;
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_profiles.find(token);
        return TestServerReply::json(200, it == m_profiles.end() ? QVariantMap() : it->second);
    });

    m_server.addRoute(QStringLiteral("GET"), QStringLiteral("/graph/me/friends"), false, [this](const TestServerRequest &request, const auto &) {
        TestServerReply check = graphTokenCheck(tokenOf(request));
        if (check.status != 200)
            return check;
        std::lock_guard<std::mutex> lock(m_mutex);
        return TestServerReply::json(200, {{QStringLiteral("data"), m_friends}});
    });

    m_server.addRoute(QStringLiteral("GET"), QStringLiteral("/m/dialog/apprequests"), false, [](const TestServerRequest &request, const auto &) {
        const QString redirect = request.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        const QString message = request.query.queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded);
        QStringList recipients;
        int index = 0;
        for (const QString &id : request.query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded).split(QLatin1Char(','), Qt::SkipEmptyParts))
            recipients << QStringLiteral("to%5B%1%5D=%2").arg(index++).arg(id);
        const QString sent = redirect + QStringLiteral("?request=4242&") + recipients.join(QLatin1Char('&'));
        const QString cancelled = redirect + QStringLiteral("?error_code=4201&error_message=User+canceled+the+Dialog+flow");
        const QString html = QStringLiteral("<html><body><h3>App Requests</h3><p>%1</p>"
                                            "<p><a id=\"send\" href=\"%2\">Send</a> <a id=\"cancel\" href=\"%3\">Cancel</a> "
                                            "<a id=\"close\" href=\"%4\">Close</a></p></body></html>")
                                 .arg(message.toHtmlEscaped(), sent.toHtmlEscaped(), cancelled.toHtmlEscaped(), redirect.toHtmlEscaped());
        return TestServerReply::raw(200, html.toUtf8(), "text/html; charset=utf-8");
    });

    const auto status = [this](const TestServerRequest &request, const auto &) {
        if (!hasValidOAuthSignature(request)) {
            return TestServerReply::json(401, {{QStringLiteral("errors"), QVariantList{QVariantMap{
                                                  {QStringLiteral("code"), 32}, {QStringLiteral("message"), QStringLiteral("Could not authenticate you.")}}}}});
        }
        QString text = formValue(request.body, QStringLiteral("status"));
        for (const MultipartPart &part : multipartParts(request)) {
            if (part.name == QLatin1String("status"))
                text = QString::fromUtf8(part.data);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return TestServerReply::json(200, {{QStringLiteral("id_str"), QString::number(m_nextId++)}, {QStringLiteral("text"), text}});
    };
    m_server.addRoute(QStringLiteral("POST"), QStringLiteral("/twitter/1.1/statuses/update.json"), false, status);
    m_server.addRoute(QStringLiteral("POST"), QStringLiteral("/twitter/1.1/statuses/update_with_media.json"), false, status);
}
