/*
 * Copies a store account's identifier, user name and type at construction, mapping a Facebook
 * account to community type 0 and any other to 1. It also reads the OAuth token once from the
 * store; with no store or no credential the token stays empty.
 */
#include "social/login/KDSAccount.h"

#include "social/accounts/SocialAccountStore.h"
#include "social/login/KDSConstants.h"

KDSAccount::KDSAccount(const SocialAccount &account, std::shared_ptr<SocialAccountStore> accountStore)
    : m_identifier(account.identifier())
    , m_username(account.username())
    , m_communityType(account.accountType() == SocialAccountType::Facebook ? KDSSocialCommunityTypeFacebook
                                                                           : KDSSocialCommunityTypeTwitter)
    , m_account(account)
    , m_accountStore(std::move(accountStore))
{
    if (m_accountStore) {
        if (const std::optional<SocialCredential> credential = m_accountStore->credentialForAccount(account))
            m_oauthToken = credential->oauthToken;
    }
}
