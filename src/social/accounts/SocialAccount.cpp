/*
 * Maps each network to its stored lowercase name and to its display name; any value other than
 * Facebook yields Twitter's.
 */
#include "social/accounts/SocialAccount.h"

QString socialAccountTypeName(SocialAccountType type)
{
    return type == SocialAccountType::Facebook ? QStringLiteral("facebook") : QStringLiteral("twitter");
}

QString socialAccountTypeDisplayName(SocialAccountType type)
{
    return type == SocialAccountType::Facebook ? QStringLiteral("Facebook") : QStringLiteral("Twitter");
}
