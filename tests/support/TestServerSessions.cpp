// The sport-session routes of the test server: the manual and the recorded upload, which store the
// body under a session id (a new one, or the "oldSessionId" of one of the user's sessions), and the
// details, which answer a stored session with the traces asked for.
#include "support/TestServer.h"

#include <QStringList>

namespace {
// Trace members that the details leave out unless asked for, per data object.
const struct {
    // The session member that holds the trace object.
    const char *data;
    // The request body key whose "include" member must read as "true" for the trace to be kept.
    const char *include;
} kTraces[] = {
    {"gpsData", "includeGpsTrace"},     {"heartRateData", "includeHeartRateTrace"}, {"cadenceData", "includeCadenceTrace"},
    {"speedData", "includeSpeedTrace"}, {"stepRateData", "includeStepTrace"},
};

bool asked(const QVariantMap &body, const char *key)
{
    // The text form of "include" is compared, so both the string "true" and a JSON boolean true
    // count. A missing key gives an empty map and so false.
    return body.value(QLatin1String(key)).toMap().value(QStringLiteral("include")).toString() == QLatin1String("true");
}
}

QList<QVariantMap> TestServer::sportSessions(quint64 userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sportSessions.find(userId);
    // A copy is taken under the lock. An unknown user gives an empty list, and a replaced session
    // keeps its place in upload order.
    return it == m_sportSessions.end() ? QList<QVariantMap>() : QList<QVariantMap>(it->second.begin(), it->second.end());
}

void TestServer::installSessionRoutes()
{
    // Builds one handler per upload endpoint. The two differ only in the "manual" flag that is
    // stored with the session.
    const auto upload = [this](bool manual) {
        return [this, manual](const TestServerRequest &request, const auto &) {
            QVariantMap body = request.json();
            const QString startTime = body.value(QStringLiteral("startTime")).toString();
            if (startTime.isEmpty() || body.value(QStringLiteral("sportTypeId")).toString().isEmpty())
                return TestServerReply::error(400, QStringLiteral("startTime and sportTypeId expected"));
            // A missing or non-numeric oldSessionId converts to 0, which means a new session.
            const qint64 oldId = body.value(QStringLiteral("oldSessionId")).toString().toLongLong();
            // take() removes "gamification" from the body, so it is never stored with the session.
            const QVariant gamification = body.take(QStringLiteral("gamification"));
            // One lock covers the lookup, the id assignment, the store and the achievement read,
            // so two concurrent uploads cannot both take the same m_nextRecordId.
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<QVariantMap> &sessions = m_sportSessions[request.sessionUserId];
            // Only the caller's own sessions are searched, so an id that belongs to another user
            // gives 404.
            auto known = std::find_if(sessions.begin(), sessions.end(), [&](const QVariantMap &s) {
                return oldId != 0 && s.value(QStringLiteral("id")).toLongLong() == oldId;
            });
            if (oldId != 0 && known == sessions.end())
                return TestServerReply::error(404, QStringLiteral("no such session"));
            // A new session gets the current m_nextRecordId, which is then incremented; a
            // replacement keeps oldId. The body still holds "oldSessionId", which the details
            // route strips.
            body.insert(QStringLiteral("id"), oldId != 0 ? oldId : m_nextRecordId++);
            body.insert(QStringLiteral("updatedAt"), serverTimeLocked());
            body.insert(QStringLiteral("manual"), manual);
            // A replacement overwrites the whole stored map, so members missing from the new
            // upload are gone.
            if (known != sessions.end())
                *known = body;
            else
                sessions.push_back(body);
            QVariantMap reply{{QStringLiteral("runSessionId"), body.value(QStringLiteral("id"))}};
            // A manual upload that carries the achievement time gets the achievement changes too.
            if (gamification.typeId() == QMetaType::QVariantMap) {
                // Unlike the sync route, there is no validation here: a missing or non-numeric
                // lastUpdatedAt becomes 0, so every item with a positive stamp is sent.
                // "gamification" is always included, even when empty, alongside "now".
                const qint64 since = gamification.toMap().value(QStringLiteral("lastUpdatedAt")).toString().toLongLong();
                QVariantMap changes = gamificationChangesLocked(request.sessionUserId, since);
                changes.insert(QStringLiteral("now"), serverTimeLocked());
                reply.insert(QStringLiteral("gamification"), changes);
            }
            return TestServerReply::json(200, reply);
        };
    };
    addRoute(QStringLiteral("POST"), QStringLiteral("/runsessions/uploadManual"), true, upload(true));
    addRoute(QStringLiteral("POST"), QStringLiteral("/runsessions/v2/upload"), true, upload(false));

    addRoute(QStringLiteral("POST"), QStringLiteral("/runsessions/v2/(\\d+)/details"), true,
             [this](const TestServerRequest &request, const QRegularExpressionMatch &match) {
                 const qint64 id = match.captured(1).toLongLong();
                 const QVariantMap body = request.json();
                 QVariantMap session;
                 {
                     std::lock_guard<std::mutex> lock(m_mutex);
                     // operator[] creates an empty list for a user with no sessions. The loop does
                     // not break, so if two stored sessions share the id, the later one is
                     // answered.
                     for (const QVariantMap &stored : m_sportSessions[request.sessionUserId]) {
                         if (stored.value(QStringLiteral("id")).toLongLong() == id)
                             session = stored;
                     }
                 }
                 if (session.isEmpty())
                     return TestServerReply::error(404, QStringLiteral("no such session"));
                 // The upload's "oldSessionId" is stored with the session but is never answered.
                 session.remove(QStringLiteral("oldSessionId"));
                 // Each present trace that was not asked for keeps its object but loses "trace",
                 // "count" and "version". For example, "gpsData" is cut unless
                 // includeGpsTrace.include reads "true".
                 for (const auto &trace : kTraces) {
                     const QString key = QLatin1String(trace.data);
                     if (!session.contains(key) || asked(body, trace.include))
                         continue;
                     QVariantMap data = session.value(key).toMap();
                     data.remove(QStringLiteral("trace"));
                     data.remove(QStringLiteral("count"));
                     data.remove(QStringLiteral("version"));
                     session.insert(key, data);
                 }
                 // Zones are kept only when "includeHeartRateZones" reads "true", independently of
                 // includeHeartRateTrace, so a trimmed heartRateData can still carry zones and a
                 // full one can lose them.
                 if (body.value(QStringLiteral("includeHeartRateZones")).toString() != QLatin1String("true")
                     && session.contains(QStringLiteral("heartRateData"))) {
                     QVariantMap data = session.value(QStringLiteral("heartRateData")).toMap();
                     data.remove(QStringLiteral("zones"));
                     session.insert(QStringLiteral("heartRateData"), data);
                 }
                 // The single session is answered under the plural key "runSessions", as an object
                 // rather than a list.
                 return TestServerReply::json(200, {{QStringLiteral("runSessions"), session}});
             });
}
