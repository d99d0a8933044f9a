#pragma once
// One social-network account configured on this machine, as the account store lists it: an
// identifier, the network and the user name. Credentials are not part of it: the store keeps them in
// the keychain layer and hands them only to the request signer. A plain value; any thread.
#include <QMetaType>
#include <QString>

enum class SocialAccountType { Facebook, Twitter };

// "facebook" or "twitter": the name used in the store's file and in keychain service names.
QString socialAccountTypeName(SocialAccountType type);
// The network's name as people read it: "Facebook" or "Twitter".
QString socialAccountTypeDisplayName(SocialAccountType type);

// What the network issued for an account: an access token, and for Twitter the token's secret and
// the consumer key and secret that sign its requests (the platform's own, kept with the account).
struct SocialCredential {
    SocialCredential() = default;
    SocialCredential(QString token, QString tokenSecret = QString(), QString key = QString(), QString secret = QString())
        : oauthToken(std::move(token)), oauthTokenSecret(std::move(tokenSecret)), consumerKey(std::move(key)), consumerSecret(std::move(secret))
    {
    }

    QString oauthToken;
    QString oauthTokenSecret;
    QString consumerKey;
    QString consumerSecret;

    bool isEmpty() const { return oauthToken.isEmpty(); }
};

class SocialAccount {
public:
    SocialAccount() = default;
    SocialAccount(QString identifier, SocialAccountType type, QString username)
        : m_identifier(std::move(identifier)), m_type(type), m_username(std::move(username)) {}

    bool isValid() const { return !m_identifier.isEmpty(); }
    QString identifier() const { return m_identifier; }
    SocialAccountType accountType() const { return m_type; }
    QString username() const { return m_username; }

    bool operator==(const SocialAccount &other) const
    {
        return m_identifier == other.m_identifier && m_type == other.m_type && m_username == other.m_username;
    }

private:
    QString m_identifier;
    SocialAccountType m_type = SocialAccountType::Facebook;
    QString m_username;
};

Q_DECLARE_METATYPE(SocialAccount)
