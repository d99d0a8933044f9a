// The engine's calls for the server settings, the achievement synchronisation and the social post
// contents (the account calls are in KDNetworkEngine.cpp).
#include "network/engine/KDNetworkEngine.h"

#include "network/gamification/KDNetworkGamificationDataSuccessResponse.h"
#include "network/gamification/KDServerRequestGamificationSync.h"
#include "network/postcontent/KDNFacebookPostContentSuccessResponse.h"
#include "network/postcontent/KDNGooglePlusPostContentSuccessResponse.h"
#include "network/postcontent/KDNTwitterPostContentSuccessResponse.h"
#include "network/postcontent/KDServerRequestSocialMediaPostContentForHeartRateSummary.h"
#include "network/postcontent/KDServerRequestSocialMediaPostContentForSession.h"
#include "network/settings/KDNSettingsSuccessResponse.h"
#include "network/settings/KDServerRequestSettings.h"

using PostContent = KDServerRequestSocialMediaPostContentBase;

void KDNetworkEngine::requestServerSettings(Success<KDNSettingsSuccessResponse> success, ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestSettings>(), std::move(success), std::move(error));
}

void KDNetworkEngine::syncGamificationDataWithLastUpdatedAt(const QDateTime &lastUpdatedAt,
                                                            Success<KDNetworkGamificationDataSuccessResponse> success,
                                                            ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestGamificationSync>(lastUpdatedAt), std::move(success), std::move(error));
}

void KDNetworkEngine::facebookPostContentForFitnessEvent(const KDNetworkFitnessEvent &fitnessEvent,
                                                         const std::optional<QString> &userMessage,
                                                         Success<KDNFacebookPostContentSuccessResponse> success, ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestSocialMediaPostContentForSession>(PostContent::Facebook, userMessage, fitnessEvent),
          std::move(success), std::move(error));
}

void KDNetworkEngine::twitterPostContentForFitnessEvent(const KDNetworkFitnessEvent &fitnessEvent,
                                                        Success<KDNTwitterPostContentSuccessResponse> success, ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestSocialMediaPostContentForSession>(PostContent::Twitter, std::nullopt, fitnessEvent),
          std::move(success), std::move(error));
}

void KDNetworkEngine::googlePlusPostContentForFitnessEvent(const KDNetworkFitnessEvent &fitnessEvent,
                                                           Success<KDNGooglePlusPostContentSuccessResponse> success,
                                                           ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestSocialMediaPostContentForSession>(PostContent::GooglePlus, std::nullopt, fitnessEvent),
          std::move(success), std::move(error));
}

void KDNetworkEngine::facebookPostContentForHeartRateSummary(const KDNHeartRateMeasurementSocialMedia &hrSummary,
                                                             const std::optional<QString> &userMessage,
                                                             Success<KDNFacebookPostContentSuccessResponse> success,
                                                             ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestSocialMediaPostContentForHeartRateSummary>(PostContent::Facebook, userMessage, hrSummary),
          std::move(success), std::move(error));
}

void KDNetworkEngine::twitterPostContentForHeartRateSummary(const KDNHeartRateMeasurementSocialMedia &hrSummary,
                                                            Success<KDNTwitterPostContentSuccessResponse> success, ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestSocialMediaPostContentForHeartRateSummary>(PostContent::Twitter, std::nullopt, hrSummary),
          std::move(success), std::move(error));
}
