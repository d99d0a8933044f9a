/*
 * Defines the social library's error domain and its option and audience strings, and maps audience
 * values between posts, logins and the account store.
 */
#include "social/login/KDSConstants.h"

const QString KDSErrorDomain = QStringLiteral("com.kordavent.social");

// `#name` stringizes the identifier, so each constant's value is its own name and a comparison
// matches only that exact text.
#define KDS_NAMED_CONSTANT(name) const QString name = QStringLiteral(#name)
KDS_NAMED_CONSTANT(KDSLoginOptionFacebookAppIdKey);
KDS_NAMED_CONSTANT(KDSLoginOptionFacebookPermissionsKey);
KDS_NAMED_CONSTANT(KDSLoginOptionFacebookAudienceKey);
KDS_NAMED_CONSTANT(KDSLoginOptionFacebookAudienceOnlyMe);
KDS_NAMED_CONSTANT(KDSLoginOptionFacebookAudienceFriends);
KDS_NAMED_CONSTANT(KDSLoginOptionFacebookAudienceEveryone);
KDS_NAMED_CONSTANT(KDSPostOptionFacebookAppIdKey);
KDS_NAMED_CONSTANT(KDSPostOptionFacebookPermissionsKey);
KDS_NAMED_CONSTANT(KDSPostOptionFacebookAudienceKey);
KDS_NAMED_CONSTANT(KDSPostOptionFacebookAudienceOnlyMe);
KDS_NAMED_CONSTANT(KDSPostOptionFacebookAudienceFriends);
#undef KDS_NAMED_CONSTANT

SocialAudience KDSLoginAudience(const QString &audience)
{
    // Any text other than the OnlyMe and Friends values, including an empty string, gives
    // Everyone.
    if (audience == KDSLoginOptionFacebookAudienceOnlyMe)
        return SocialAudience::OnlyMe;
    if (audience == KDSLoginOptionFacebookAudienceFriends)
        return SocialAudience::Friends;
    return SocialAudience::Everyone;
}

QString KDSLoginAudienceForPostAudience(const QVariant &postAudience)
{
    // A variant that is not a string converts through `toString`. Anything that is not a post
    // OnlyMe or Friends value maps to the login Everyone constant.
    const QString text = postAudience.toString();
    if (text == KDSPostOptionFacebookAudienceOnlyMe)
        return KDSLoginOptionFacebookAudienceOnlyMe;
    if (text == KDSPostOptionFacebookAudienceFriends)
        return KDSLoginOptionFacebookAudienceFriends;
    return KDSLoginOptionFacebookAudienceEveryone;
}
