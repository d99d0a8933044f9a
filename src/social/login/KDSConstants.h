#pragma once
// The social library's shared vocabulary: community types, completion statuses, the error domain
// and its codes, and the option keys and audience values of logins and posts. Option keys and
// audience values are strings equal to their own names; audiences are compared by value.
#include "social/accounts/SocialAccessPrompter.h"

#include <QString>
#include <QVariant>

#include <optional>

// Community type: 0 Facebook, 1 Twitter; every factory answers null for another value.
constexpr int KDSSocialCommunityTypeFacebook = 0;
constexpr int KDSSocialCommunityTypeTwitter = 1;

// What every completion handler of the social library receives first.
enum KDSCompletionStatus : int {
    KDSCompletionStatusFailed = 1,           // failed, or cancelled on a sheet
    KDSCompletionStatusSucceeded = 2,        // login granted, post sent by the library
    KDSCompletionStatusHandedOver = 3,       // handed to the post handler, or sent from a sheet
    KDSCompletionStatusSentAndHandedOver = 4 // sent from the Facebook sheet and handed to the post handler
};

extern const QString KDSErrorDomain; // "com.kordavent.social"
enum KDSErrorCode : int {
    KDSErrorAccessRefused = 1,
    KDSErrorNoAccount = 2,
    KDSErrorMissingFacebookOption = 3,
    KDSErrorMessageTooLong = 4,
    KDSErrorNoContent = 5,
    KDSErrorTokenRejected = 6,
    KDSErrorNoReply = 7,
    KDSErrorRefusedByNetwork = 8, // the network answered with an error (non-2xx or an "error" object)
};

extern const QString KDSLoginOptionFacebookAppIdKey;
extern const QString KDSLoginOptionFacebookPermissionsKey;
extern const QString KDSLoginOptionFacebookAudienceKey;
extern const QString KDSLoginOptionFacebookAudienceOnlyMe;
extern const QString KDSLoginOptionFacebookAudienceFriends;
extern const QString KDSLoginOptionFacebookAudienceEveryone;

extern const QString KDSPostOptionFacebookAppIdKey;
extern const QString KDSPostOptionFacebookPermissionsKey;
extern const QString KDSPostOptionFacebookAudienceKey;
extern const QString KDSPostOptionFacebookAudienceOnlyMe;
extern const QString KDSPostOptionFacebookAudienceFriends;

// The store's audience for a login audience value: OnlyMe and Friends by their text, anything else
// Everyone.
SocialAudience KDSLoginAudience(const QString &audience);
// The login audience constant for a post audience value (OnlyMe, Friends, else Everyone).
QString KDSLoginAudienceForPostAudience(const QVariant &postAudience);
