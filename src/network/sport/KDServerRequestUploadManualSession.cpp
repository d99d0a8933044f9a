/*
 * Builds the manual upload request. Its constructor computes the whole body once from the session
 * and the optional achievement date, and its reply is parsed by the same factory as the recorded
 * upload's. The body reuses the recorded upload's additional-info builder and adds the heart-rate
 * and cadence figures to it.
 */
#include "network/sport/KDServerRequestUploadManualSession.h"

#include "network/engine/KDServerTimestamp.h"
#include "network/sport/KDNUploadSessionSuccessResponse.h"
#include "network/sport/KDServerRequestUploadSession.h"

KDServerRequestUploadManualSession::KDServerRequestUploadManualSession(const KDNetworkSession &session,
                                                                       const std::optional<QDateTime> &lastGamificationUpdatedAt)
    : KDServerOperation(QStringLiteral("/runsessions/uploadManual"), QStringLiteral("POST"),
                        bodyForSession(session, lastGamificationUpdatedAt))
{
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestUploadManualSession::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    return KDNUploadSessionSuccessResponse::fromReply(httpStatusCode, responseDictionary);
}

QVariantMap KDServerRequestUploadManualSession::bodyForSession(const KDNetworkSession &session,
                                                               const std::optional<QDateTime> &lastGamificationUpdatedAt)
{
    QVariantMap body;
    // Sent even for a new session, as "0". The unsigned id is cast to qint64, so it prints as a
    // signed number.
    body.insert(QStringLiteral("oldSessionId"), QString::number(static_cast<qint64>(session.globalSessionId)));
    body.insert(QStringLiteral("sportTypeId"), QString::number(session.sportType));
    body.insert(QStringLiteral("startTime"), QString::number(session.startUnixTimestamp));
    body.insert(QStringLiteral("duration"), QString::number(session.duration));
    body.insert(QStringLiteral("pause"), QString::number(session.pause));
    // The distance is rounded to a whole number with no decimals, so 5012.6 is sent as "5013".
    body.insert(QStringLiteral("distance"), QString::asprintf("%.0f", double(session.distance)));
    body.insert(QStringLiteral("calories"), QString::number(session.kCal));

    QVariantMap info = KDServerRequestUploadSession::additionalInfoDataForSession(session);
    // Here -1 means not given. Any other value, 0 included, is sent as text, whereas the recorded
    // upload drops a cadence of 0 or below.
    const auto addFigure = [&](const char *key, int value) {
        if (value != -1)
            info.insert(QLatin1String(key), QString::number(value));
    };
    addFigure("pulseAvg", session.avgHeartRate);
    addFigure("pulseMax", session.maxHeartRate);
    addFigure("cadenceAvg", session.avgCadence);
    addFigure("cadenceMax", session.maxCadence);
    // Left out when empty, so a session with no codes, note, temperature or figures sends no
    // additionalInfoData key.
    if (!info.isEmpty())
        body.insert(QStringLiteral("additionalInfoData"), info);
    if (!session.extendedData.isEmpty())
        body.insert(QStringLiteral("extendedData"), session.extendedData);
    // Without a date no gamification key is sent; with one, the date is formatted by
    // KDServerTimestamp.
    if (lastGamificationUpdatedAt)
        body.insert(QStringLiteral("gamification"),
                    QVariantMap{{QStringLiteral("lastUpdatedAt"), KDServerTimestamp::serverTimestampString(*lastGamificationUpdatedAt)}});
    return body;
}
