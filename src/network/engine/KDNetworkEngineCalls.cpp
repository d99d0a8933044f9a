// The engine's calls for heart-rate measurements, the server settings, the achievement
// synchronisation and the social post contents (the account calls are in KDNetworkEngine.cpp).
#include "network/engine/KDNetworkEngine.h"

#include "network/gamification/KDNetworkGamificationDataSuccessResponse.h"
#include "network/gamification/KDServerRequestGamificationSync.h"
#include "network/heartrate/KDNSyncHeartRateMeasurementsSuccessResponse.h"
#include "network/heartrate/KDNUploadHeartRateMeasurementsSuccessResponse.h"
#include "network/heartrate/KDServerRequestSyncHeartRateMeasurements.h"
#include "network/heartrate/KDServerRequestUploadHeartrateMeasurements.h"
#include "network/postcontent/KDNFacebookPostContentSuccessResponse.h"
#include "network/postcontent/KDNGooglePlusPostContentSuccessResponse.h"
#include "network/postcontent/KDNTwitterPostContentSuccessResponse.h"
#include "network/postcontent/KDServerRequestSocialMediaPostContentForHeartRateSummary.h"
#include "network/postcontent/KDServerRequestSocialMediaPostContentForSession.h"
#include "network/settings/KDNSettingsSuccessResponse.h"
#include "network/settings/KDServerRequestSettings.h"

using PostContent = KDServerRequestSocialMediaPostContentBase;

// Builds the upload request from the measurements and the user's server id and hands it to queue.
// queue wraps the typed success block, sets the error block and adds the operation under the
// account generation current at that moment, so a reply that returns after an account change ends
// as KDNetworkErrorAccountChanged.
void KDNetworkEngine::uploadHeartRateMeasurements(const QList<KDNetworkHeartRateMeasurement> &measurements, quint64 globalUserId,
                                                  Success<KDNUploadHeartRateMeasurementsSuccessResponse> success, ErrorBlock error,
                                                  KDServerOperation::RequestDroppedBlock dropped)
{
    auto request = std::make_shared<KDServerRequestUploadHeartrateMeasurements>(measurements, globalUserId);
    // Set before queue: once added, the operation can start on the engine's worker at any time,
    // and a drop reported before this line would find no block to run.
    request->setRequestDroppedBlock(std::move(dropped));
    queue(request, std::move(success), std::move(error));
}

// The server ids to delete travel in the same request as the ask for changes since lastUpdatedAt,
// so both share one operation, its tries and its single callback.
void KDNetworkEngine::syncHeartRateMeasurementsWithLastUpdatedAt(const QDateTime &lastUpdatedAt,
                                                                 const QList<qint64> &measurementsServerIdsToBeDeleted,
                                                                 Success<KDNSyncHeartRateMeasurementsSuccessResponse> success,
                                                                 ErrorBlock error, KDServerOperation::RequestDroppedBlock dropped)
{
    auto request = std::make_shared<KDServerRequestSyncHeartRateMeasurements>(lastUpdatedAt, measurementsServerIdsToBeDeleted);
    request->setRequestDroppedBlock(std::move(dropped));
    queue(request, std::move(success), std::move(error));
}

// The typed wrapper casts the reply with dynamic_pointer_cast, so the success block receives null
// when the reply object is not a KDNSettingsSuccessResponse.
void KDNetworkEngine::requestServerSettings(Success<KDNSettingsSuccessResponse> success, ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestSettings>(), std::move(success), std::move(error));
}

// The request carries only the date. The reply reaches the success block through the same cast as
// the other calls, as KDNetworkGamificationDataSuccessResponse.
void KDNetworkEngine::syncGamificationDataWithLastUpdatedAt(const QDateTime &lastUpdatedAt,
                                                            Success<KDNetworkGamificationDataSuccessResponse> success,
                                                            ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestGamificationSync>(lastUpdatedAt), std::move(success), std::move(error));
}

// Of the three session post-content calls, only this Facebook one passes the person's message; the
// Twitter and Google+ calls send std::nullopt in its place.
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

// The heart-rate summary requests follow the same split as the session ones: the network, then the
// optional message, which only the Facebook form fills.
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
    // Twitter takes no message here either; the request still gets std::nullopt, so both summary
    // forms go through one constructor.
    queue(std::make_shared<KDServerRequestSocialMediaPostContentForHeartRateSummary>(PostContent::Twitter, std::nullopt, hrSummary),
          std::move(success), std::move(error));
}
