// The account routes of the test server: login, registration, checks, password reset, logout,
// user load and update, avatar upload.
#include "support/TestServer.h"

namespace {
// A 200 reply carrying `object` as JSON; every success answer of the account routes goes through
// it.
TestServerReply ok(const QVariantMap &object = {})
{
    return TestServerReply::json(200, object);
}


// The only userData members that POST /users/<id> copies from its body; any other member the
// client sends is ignored there.
const QStringList kProfileKeys = {QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("height"),
                                  QStringLiteral("weight"),    QStringLiteral("gender"),   QStringLiteral("birthday"),
                                  QStringLiteral("unit"),      QStringLiteral("countryCode")};
}

// The login, registration, check, reset and logout routes are added with needsSession false, so
// they answer without a cookie; the three /users routes need a valid session before their handlers
// run.
void TestServer::installAccountRoutes()
{
    // Shared by both logins: answers {"userId": id} and a Set-Cookie header naming kSessionCookie
    // with a token from newSession, for every path and HttpOnly; each successful login asks for a
    // new token.
    const auto loggedIn = [this](quint64 userId) {
        TestServerReply reply = ok({{QStringLiteral("userId"), userId}});
        reply.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray(kSessionCookie + '=' + newSession(userId).toLatin1() + "; Path=/; HttpOnly")));
        return reply;
    };

    addRoute(QStringLiteral("POST"), QStringLiteral("/auth/login"), false, [this, loggedIn](const TestServerRequest &request, const auto &) {
        const QVariantMap body = request.json();
        const QString email = body.value(QStringLiteral("email")).toString();
        const QString password = body.value(QStringLiteral("password")).toString();
        // 0 stands for no match, which the choice of reply below relies on.
        quint64 userId = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The e-mail is compared ignoring case, the password exactly; an empty e-mail or
            // password never matches. The loop does not stop at a match, so if two accounts share
            // an e-mail, the one last in id order wins.
            for (const auto &entry : m_accounts) {
                if (!email.isEmpty() && entry.second.email.compare(email, Qt::CaseInsensitive) == 0
                    && !password.isEmpty() && entry.second.password == password)
                    userId = entry.first;
            }
        }
        // Wrong credentials answer 402, apart from the 401 or challenge used for a missing
        // session.
        return userId ? loggedIn(userId) : TestServerReply::error(402, QStringLiteral("credentials refused"));
    });

    addRoute(QStringLiteral("POST"), QStringLiteral("/auth/loginFb"), false, [this, loggedIn](const TestServerRequest &request, const auto &) {
        const QVariantMap body = request.json();
        const QString token = body.value(QStringLiteral("accessToken")).toString();
        // The token type is checked first, so a wrong type answers 400 even when the token belongs
        // to an account.
        if (body.value(QStringLiteral("tokenType")).toString() != QLatin1String("OAuth2.0"))
            return TestServerReply::error(400, QStringLiteral("token type"));
        quint64 userId = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto &entry : m_accounts) {
                // An empty token never matches, so accounts without a Facebook token cannot be
                // reached through this route.
                if (!token.isEmpty() && entry.second.facebookAccessToken == token)
                    userId = entry.first;
            }
        }
        return userId ? loggedIn(userId) : TestServerReply::error(402, QStringLiteral("token refused"));
    });

    addRoute(QStringLiteral("POST"), QStringLiteral("/auth/register"), false, [this](const TestServerRequest &request, const auto &) {
        const QVariantMap body = request.json();
        const QString email = body.value(QStringLiteral("email")).toString();
        const QString password = body.value(QStringLiteral("password")).toString();
        const QString token = body.value(QStringLiteral("accessToken")).toString();
        // An e-mail is always needed, plus a password or a token; a token-only registration stores
        // an empty password, which the e-mail login above never accepts.
        if (email.isEmpty() || (password.isEmpty() && token.isEmpty()))
            return TestServerReply::error(400, QStringLiteral("e-mail and password or token needed"));
        // Called with no lock held, like addUser below; a known e-mail answers 460 and nothing is
        // stored.
        if (hasUserWithEmail(email))
            return TestServerReply::error(460, QStringLiteral("e-mail already registered"));
        QVariantMap userData = body.value(QStringLiteral("userData")).toMap();
        // The client's "locale" is dropped before storing, so GET /users/<id> does not answer it
        // under userData.
        userData.remove(QStringLiteral("locale"));
        // The token is passed as the Facebook access token argument, the one /auth/loginFb
        // compares against.
        const quint64 userId = addUser(email, password, userData, token);
        return ok({{QStringLiteral("userId"), userId}});
    });

    addRoute(QStringLiteral("POST"), QStringLiteral("/auth/checkUserExist"), false, [this](const TestServerRequest &request, const auto &) {
        const QVariantMap body = request.json();
        bool exists = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto &entry : m_accounts) {
                // An "email" member wins: "fbUserId" is looked at only when the body has no
                // "email", and a body with neither answers false. Accounts without a Facebook user
                // id never match, not even an empty fbUserId.
                if (body.contains(QStringLiteral("email")))
                    exists = exists || entry.second.email.compare(body.value(QStringLiteral("email")).toString(), Qt::CaseInsensitive) == 0;
                else if (body.contains(QStringLiteral("fbUserId")))
                    exists = exists
                        || (!entry.second.facebookUserId.isEmpty()
                            && entry.second.facebookUserId == body.value(QStringLiteral("fbUserId")).toString());
            }
        }
        // The answer is the text "true" or "false", not a JSON boolean.
        return ok({{QStringLiteral("exists"), exists ? QStringLiteral("true") : QStringLiteral("false")}});
    });

    addRoute(QStringLiteral("POST"), QStringLiteral("/auth/resetPassword"), false, [this](const TestServerRequest &request, const auto &) {
        return hasUserWithEmail(request.json().value(QStringLiteral("email")).toString())
            ? ok()
            : TestServerReply::error(402, QStringLiteral("e-mail not registered"));
    });

    addRoute(QStringLiteral("POST"), QStringLiteral("/auth/logout"), false, [this](const TestServerRequest &request, const auto &) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Erasing an unknown or empty token does nothing, so logout answers 200 even without a
        // session.
        m_sessions.erase(request.sessionToken);
        return ok();
    });

    // Any valid session may read any user: unlike the POST routes, the session's user is not
    // compared with the id. "dataChanged" is always false.
    addRoute(QStringLiteral("GET"), QStringLiteral("/users/(\\d+)"), true, [this](const TestServerRequest &, const QRegularExpressionMatch &match) {
        const quint64 userId = match.captured(1).toULongLong();
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_accounts.find(userId);
        if (it == m_accounts.end())
            return TestServerReply::error(404, QStringLiteral("no such user"));
        return ok({{QStringLiteral("userData"), it->second.userData}, {QStringLiteral("dataChanged"), false}});
    });

    addRoute(QStringLiteral("POST"), QStringLiteral("/users/(\\d+)"), true, [this](const TestServerRequest &request, const QRegularExpressionMatch &match) {
        const quint64 userId = match.captured(1).toULongLong();
        // Only the session's own user may update; another user's session gets 403 before the body
        // is read.
        if (request.sessionUserId != userId)
            return TestServerReply::error(403, QStringLiteral("not your profile"));
        const QVariantMap body = request.json();
        std::lock_guard<std::mutex> lock(m_mutex);
        // userId equals the session's user here; operator[] would insert an empty account if it
        // had none.
        Account &account = m_accounts[userId];
        // Members missing from the body keep their stored values, so a partial update changes only
        // what it names.
        for (const QString &key : kProfileKeys) {
            if (body.contains(key))
                account.userData.insert(key, body.value(key));
        }
        return ok();
    });

    addRoute(QStringLiteral("POST"), QStringLiteral("/users/(\\d+)/avatar"), true, [this](const TestServerRequest &request, const QRegularExpressionMatch &match) {
        const quint64 userId = match.captured(1).toULongLong();
        if (request.sessionUserId != userId)
            return TestServerReply::error(403, QStringLiteral("not your profile"));
        // The content type must be this exact text, boundary included; another boundary or extra
        // parameters answer 400.
        if (request.header("content-type") != "multipart/form-data; boundary=AaB03x")
            return TestServerReply::error(400, QStringLiteral("multipart content type expected"));
        // The body must be exactly this frame around the image bytes: note the space after
        // name="avatar" and that the closing boundary follows the image with no CRLF before it.
        const QByteArray prefix = "--AaB03x\r\nContent-Disposition: form-data; name=\"avatar\" \r\nContent-Type: image/jpeg\r\n\r\n";
        const QByteArray suffix = "--AaB03x--\r\n";
        const QByteArray &body = request.body;
        // A body that is just prefix and suffix passes, giving an empty image.
        if (!body.startsWith(prefix) || !body.endsWith(suffix) || body.size() < prefix.size() + suffix.size())
            return TestServerReply::error(400, QStringLiteral("malformed avatar body"));
        // For a body of size s, the image is the s - prefix.size() - suffix.size() bytes right
        // after the prefix.
        const QByteArray jpeg = body.mid(prefix.size(), body.size() - prefix.size() - suffix.size());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_accounts[userId].avatar = jpeg;
            // The stored userData gains the avatar URL, so later loads of the user answer it; the
            // same URL, built from baseURL (port included) and the id, is answered below.
            m_accounts[userId].userData.insert(QStringLiteral("avatarUrl"), QStringLiteral("%1/avatars/%2.jpg").arg(baseURL()).arg(userId));
        }
        return ok({{QStringLiteral("avatarUrl"), QStringLiteral("%1/avatars/%2.jpg").arg(baseURL()).arg(userId)}});
    });
}
