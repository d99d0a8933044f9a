#pragma once
// A granted social account as the library hands it out: the store's account, the store that holds
// it, and what callers read of it (identifier, user name, the OAuth token read when the object was
// made, the community type). Made on the thread that granted it; read anywhere after hand-over.
#include "social/accounts/SocialAccount.h"

#include <QString>

#include <memory>

class SocialAccountStore;

class KDSAccount {
public:
    KDSAccount(const SocialAccount &account, std::shared_ptr<SocialAccountStore> accountStore);

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    QString oauthToken() const { return m_oauthToken; }
    void setOauthToken(const QString &token) { m_oauthToken = token; }
    // 0 for a Facebook account, 1 for any other.
    int communityType() const { return m_communityType; }
    void setCommunityType(int type) { m_communityType = type; }
    SocialAccount account() const { return m_account; }
    void setAccount(const SocialAccount &account) { m_account = account; }
    std::shared_ptr<SocialAccountStore> accountStore() const { return m_accountStore; }
    void setAccountStore(std::shared_ptr<SocialAccountStore> store) { m_accountStore = std::move(store); }

private:
    QString m_identifier;
    QString m_username;
    QString m_oauthToken;
    int m_communityType = 0;
    SocialAccount m_account;
    std::shared_ptr<SocialAccountStore> m_accountStore;
};
