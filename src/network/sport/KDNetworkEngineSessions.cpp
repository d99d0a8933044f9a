// The engine's sport-session calls.
#include "network/engine/KDNetworkEngine.h"
#include "network/sport/KDNLoadSessionSuccessResponse.h"
#include "network/sport/KDNUploadSessionSuccessResponse.h"
#include "network/sport/KDServerRequestSessionDetails.h"
#include "network/sport/KDServerRequestUploadManualSession.h"
#include "network/sport/KDServerRequestUploadSession.h"

void KDNetworkEngine::uploadSession(const KDNetworkSession &session, const std::optional<QDateTime> &lastGamificationUpdatedAt,
                                    Success<KDNUploadSessionSuccessResponse> success, ErrorBlock error)
{
    // Held as the base type so that either upload goes through the single queue call below.
    std::shared_ptr<KDServerOperation> request;
    // Only the manual request takes lastGamificationUpdatedAt; for a recorded session that date is
    // dropped.
    if (session.manuallyEntered)
        request = std::make_shared<KDServerRequestUploadManualSession>(session, lastGamificationUpdatedAt);
    else
        request = std::make_shared<KDServerRequestUploadSession>(session);
    // Both request constructors build their body at once, so later changes to the session do not
    // reach this upload.
    queue(std::move(request), std::move(success), std::move(error));
}

void KDNetworkEngine::loadSessionWithGlobalId(qint64 globalId, int options, Success<KDNLoadSessionSuccessResponse> success,
                                              ErrorBlock error)
{
    using Details = KDServerRequestSessionDetails;
    // Each option bit becomes one include flag after the int-to-bool conversion. For example,
    // options 6 (IncludeGPS | IncludeHeartRate) asks for the GPS and heart-rate traces, and a set
    // bit of value 1 changes nothing.
    queue(std::make_shared<Details>(globalId, options & Details::IncludeGPS, options & Details::IncludeHeartRate,
                                    options & Details::IncludeCadence, options & Details::IncludeSpeed, options & Details::IncludeSteps),
          std::move(success), std::move(error));
}
