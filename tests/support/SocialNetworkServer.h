#pragma once
// A stand-in for the two social networks on 127.0.0.1, on a TestServer that skips the maker's
// checks: the Graph interface below "/graph" (the profile "/me", posts to "/me/feed" and
// "/me/photos", the friends list "/me/friends"), the mobile web dialogs below "/m" (the app-requests page, whose links lead
// to the "fbconnect" redirect) and the REST interface below "/twitter" (status updates, with and
// without media). Graph calls check the access token ("error" 190 for an unknown or expired one);
// status updates check the OAuth 1.0a signature, recomputed here independently of the client, and
// the consumer key and token.
//
// `install()` points the application's settings at this server (plain http allowed) and puts the
// consumer key and secret into the shared keychain; the environment must outlive nothing of it.
// Thread-safe like TestServer.
#include "support/TestServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <set>

struct MultipartPart {
    QString name;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

class SocialNetworkServer {
public:
    static const QString kConsumerKey;
    static const QString kConsumerSecret;
    static const QString kAppId;

    SocialNetworkServer();
    // Stops the server first: its handlers read the members below.
    ~SocialNetworkServer();
    SocialNetworkServer(const SocialNetworkServer &) = delete;
    SocialNetworkServer &operator=(const SocialNetworkServer &) = delete;

    TestServer &server() { return m_server; }
    QString graphBaseURL() const;
    QString dialogBaseURL() const;
    QString twitterBaseURL() const;
    // Settings (base URLs, app id, consumer key names) and the consumer's secrets in the keychain.
    void install();

    // --- Facebook ---
    void addFacebookToken(const QString &token);
    void expireFacebookToken(const QString &token);
    void setFriends(const QVariantList &friends);
    // What "/me" answers for a token (an empty object until set).
    void setFacebookProfile(const QString &token, const QVariantMap &profile);

    // --- Twitter ---
    void addTwitterToken(const QString &token, const QString &tokenSecret);

    // --- Reading what arrived ---
    // The form body ("a=b&c=d") or a request's query as ordered pairs, decoded.
    static QList<QPair<QString, QString>> formFields(const QByteArray &encoded);
    static QString formValue(const QByteArray &encoded, const QString &name);
    static QList<MultipartPart> multipartParts(const TestServerRequest &request);
    // The OAuth header's parameters, decoded.
    static QList<QPair<QString, QString>> oauthParameters(const QByteArray &authorization);
    // Whether the request's OAuth signature is right for the consumer and the token's secret.
    bool hasValidOAuthSignature(const TestServerRequest &request) const;

private:
    void installRoutes();
    QString tokenOf(const TestServerRequest &request) const;
    TestServerReply graphTokenCheck(const QString &token) const;

    TestServer m_server;
    mutable std::mutex m_mutex;
    std::set<QString> m_facebookTokens;        // guarded by m_mutex
    std::set<QString> m_expiredFacebookTokens; // guarded by m_mutex
    QVariantList m_friends;                    // guarded by m_mutex
    std::map<QString, QVariantMap> m_profiles; // token -> "/me"; guarded by m_mutex
    std::map<QString, QString> m_twitterTokens; // token -> secret; guarded by m_mutex
    int m_nextId = 1;                          // guarded by m_mutex
};
