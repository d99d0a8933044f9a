// The service routes of the test server: the application settings, the achievement
// synchronisation and the social post contents.
#include "support/TestServer.h"

namespace {
// The text the server writes for a post: the measurement's rate, or the event's key and figures.
QString postText(const QString &postKey, const QVariantMap &parameters)
{
    // The heart-rate summary key is the one post key with a fixed sentence; every other key falls
    // through to a generic listing. For example, heartRate 72, measurementType 1 and
    // numberOfMeasurements 3 give "My heart rate: 72 bpm (measurement 1 of 3)".
    if (postKey == QLatin1String("Health.heartRate.summary")) {
        QString text = QStringLiteral("My heart rate: %1 bpm (measurement %2 of %3)")
                           .arg(parameters.value(QStringLiteral("heartRate")).toString(),
                                parameters.value(QStringLiteral("measurementType")).toString(),
                                parameters.value(QStringLiteral("numberOfMeasurements")).toString());
        // The resting average is appended whenever the key is present, even if its value converts
        // to empty text, so the sentence then ends with " bpm" and no number before it.
        if (parameters.contains(QStringLiteral("averageRestingHeartRate")))
            text += QStringLiteral(", resting on average %1 bpm").arg(parameters.value(QStringLiteral("averageRestingHeartRate")).toString());
        return text;
    }
    // QVariantMap iterates in key order, so the figures come out sorted by key. For example,
    // postKey "K" with {b: 2, a: 1} gives "K a=1 b=2", and no parameters give "K " with a trailing
    // space. "message" is left out: the "facebook" post carries it as a field of its own, and the
    // "twitter" route rejects it.
    QStringList figures;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        if (it.key() != QLatin1String("message"))
            figures << it.key() + QLatin1Char('=') + it.value().toString();
    }
    return postKey + QLatin1Char(' ') + figures.join(QLatin1Char(' '));
}
}

// Replaces the whole map under m_mutex. The GET /settings/apps route answers with it as it stands,
// so a test can change what the next request sees.
void TestServer::setAppSettings(const QVariantMap &settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appSettings = settings;
}

// Items are kept per user in insertion order. Each is stamped with serverTimeLocked() while
// m_mutex is held, which is the stamp gamificationChangesLocked filters on.
void TestServer::addGamificationItem(quint64 userId, const QString &list, const QVariantMap &item)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gamification[userId].push_back({list, serverTimeLocked(), item});
}

// The caller must already hold m_mutex, and both callers shown lock before calling. Only non-empty
// lists are inserted, so an empty result means nothing new, which the sync route answers with 204.
QVariantMap TestServer::gamificationChangesLocked(quint64 userId, qint64 sinceMs) const
{
    QVariantList badges;
    QVariantList records;
    const auto it = m_gamification.find(userId);
    if (it != m_gamification.end()) {
        for (const GamificationItem &entry : it->second) {
            // The comparison is strict, so an item stamped exactly at sinceMs counts as already
            // seen. Any list name other than "records" is reported under "badges".
            if (entry.addedAt <= sinceMs)
                continue;
            (entry.list == QLatin1String("records") ? records : badges).append(entry.item);
        }
    }
    QVariantMap changes;
    if (!badges.isEmpty())
        changes.insert(QStringLiteral("badges"), badges);
    if (!records.isEmpty())
        changes.insert(QStringLiteral("records"), records);
    return changes;
}

void TestServer::installServiceRoutes()
{
    // These are the defaults. setAppSettings replaces them, and so does restoreState when the
    // saved state holds "appSettings".
    m_appSettings = {{QStringLiteral("showRateDialog"), true}, {QStringLiteral("enableCrossPromoScreen"), false}};

    addRoute(QStringLiteral("GET"), QStringLiteral("/settings/apps"), false, [this](const TestServerRequest &, const auto &) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The map is read under m_mutex, which setAppSettings and restoreState also take.
        return TestServerReply::json(200, m_appSettings);
    });

    // 200 with the items added since "lastUpdatedAt", 204 when there is none.
    addRoute(QStringLiteral("POST"), QStringLiteral("/users/gamification/sync"), true, [this](const TestServerRequest &request, const auto &) {
        const QVariant since = request.json().value(QStringLiteral("lastUpdatedAt"));
        bool ok = false;
        // The time must come as a JSON string of digits. A JSON number such as 1500 fails the type
        // check even though its text would parse, and a missing field or "abc" fails too, all with
        // 400.
        const qint64 sinceMs = since.toString().toLongLong(&ok);
        if (since.typeId() != QMetaType::QString || !ok)
            return TestServerReply::error(400, QStringLiteral("lastUpdatedAt must be milliseconds as text"));
        // The lock is taken only after validation and is held through serverTimeLocked, so the
        // filtered items and "now" come from one locked moment.
        std::lock_guard<std::mutex> lock(m_mutex);
        QVariantMap reply = gamificationChangesLocked(request.sessionUserId, sinceMs);
        if (reply.isEmpty())
            return TestServerReply::raw(204, QByteArray(), "application/json");
        // "now" goes only into a non-empty reply, because the 204 carries no body.
        reply.insert(QStringLiteral("now"), serverTimeLocked());
        return TestServerReply::json(200, reply);
    });

    addRoute(QStringLiteral("POST"), QStringLiteral("/socialMedia/v2/sportSession/([a-z]*)"), false,
             [this](const TestServerRequest &request, const QRegularExpressionMatch &match) {
                 // The capture holds only lowercase letters, possibly none. Any name other than
                 // the three handled below ends in the 404 at the end.
                 const QString community = match.captured(1);
                 const QVariantMap body = request.json();
                 const QString postKey = body.value(QStringLiteral("postKey")).toString();
                 const QVariant parameters = body.value(QStringLiteral("parameters"));
                 // parameters must be a JSON object: an array or a string gives 400 even when a
                 // postKey is present.
                 if (postKey.isEmpty() || parameters.typeId() != QMetaType::QVariantMap)
                     return TestServerReply::error(400, QStringLiteral("postKey and parameters expected"));
                 const QVariantMap facts = parameters.toMap();
                 const QString text = postText(postKey, facts);
                 // The url is baseURL() followed by "/share/<postKey>?community=<community>", with
                 // the key inserted as sent, without escaping.
                 const QString url = QStringLiteral("%1/share/%2?community=%3").arg(baseURL(), postKey, community);
                 if (community == QLatin1String("facebook")) {
                     QVariantMap post{{QStringLiteral("name"), QStringLiteral("Pulsory")},
                                      {QStringLiteral("caption"), text},
                                      {QStringLiteral("link"), url},
                                      {QStringLiteral("picture"), baseURL() + QStringLiteral("/images/share.png")}};
                     // Only the "facebook" post copies the user's "message", converted to text,
                     // into the post.
                     if (facts.contains(QStringLiteral("message")))
                         post.insert(QStringLiteral("message"), facts.value(QStringLiteral("message")).toString());
                     return TestServerReply::json(200, {{QStringLiteral("url"), url}, {QStringLiteral("post"), post}});
                 }
                 if (community == QLatin1String("twitter")) {
                     // A message is refused with 400 rather than dropped, so the caller learns
                     // that the tweet would lose it.
                     if (facts.contains(QStringLiteral("message")))
                         return TestServerReply::error(400, QStringLiteral("a tweet carries no user message"));
                     return TestServerReply::json(200, {{QStringLiteral("message"), text}});
                 }
                 // This answer ignores any "message" parameter, since postText leaves it out of
                 // the text.
                 if (community == QLatin1String("gplus"))
                     return TestServerReply::json(200, {{QStringLiteral("url"), url}, {QStringLiteral("message"), text}});
                 return TestServerReply::error(404, QStringLiteral("no such community"));
             });
}
