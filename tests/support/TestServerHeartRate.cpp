// The heart-rate routes of the test server: the upload, which stores new measurements and hands out
// their ids and update times (a group with any member but "date" and "measures" refuses the
// upload), and the synchronisation, which deletes what the client lists and answers every
// measurement changed since the client's "lastUpdatedAt".
#include "support/TestServer.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
// A decimal text of an integer (what the client sends for ids and times).
std::optional<qint64> integerText(const QVariant &value)
{
    // Only a JSON string counts: a number such as 5001 is refused. Text with other characters or
    // beyond the qint64 range fails toLongLong and gives nullopt.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// The upload's "measures" (texts) as typed values; nullopt when a member is malformed.
std::optional<QVariantMap> typedMeasures(const QVariantMap &measures)
{
    // "notes" stays text, "temperature" becomes a double, the four integer members become int.
    // Example: {"heartRate": "72"} gives {"heartRate": 72}, while "72.5" fails toInt and makes the
    // whole result nullopt. An empty map gives an empty map.
    QVariantMap typed;
    for (auto it = measures.constBegin(); it != measures.constEnd(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
        const QString text = it.value().toString();
        bool ok = true;
        if (it.key() == QLatin1String("notes"))
            typed.insert(it.key(), text);
        else if (it.key() == QLatin1String("temperature"))
            typed.insert(it.key(), text.toDouble(&ok));
        else if (it.key() == QLatin1String("heartRate") || it.key() == QLatin1String("measurementType")
                 || it.key() == QLatin1String("feelingId") || it.key() == QLatin1String("measurementDuration"))
            typed.insert(it.key(), text.toInt(&ok));
        else
            return std::nullopt;
        // ok stays true for "notes", so only a failed numeric conversion ends here.
        if (!ok)
            return std::nullopt;
    }
    return typed;
}
}

// Takes the lock for serverTimeLocked, which changes the shared clock.
qint64 TestServer::serverTime()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return serverTimeLocked();
}

qint64 TestServer::serverTimeLocked()
{
    // The clock never repeats or goes back: if the wall clock reads 1000 twice, the second call
    // answers 1001; with the last time at 2000 and the wall clock at 1500, it answers 2001.
    // Callers must hold m_mutex.
    m_lastServerTime = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastServerTime + 1);
    return m_lastServerTime;
}

qint64 TestServer::addHeartRateMeasurement(quint64 userId, qint64 dateMs, const QVariantMap &measures)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    HeartRateRecord record;
    // Measurements added here and uploaded ones share this counter, so ids are unique across
    // users.
    record.id = m_nextRecordId++;
    record.date = dateMs;
    record.updatedAt = serverTimeLocked();
    record.measures = measures;
    m_heartRates[userId].push_back(record);
    return record.id;
}

bool TestServer::changeHeartRateMeasurement(quint64 userId, qint64 id, const QVariantMap &measures)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // operator[] inserts an empty list for an unknown user; the call then answers false.
    for (HeartRateRecord &record : m_heartRates[userId]) {
        // Deleted records are skipped, so a deleted measurement cannot be changed; the new
        // updatedAt makes the next synchronisation answer the change.
        if (record.id == id && record.deletedAt == 0) {
            for (auto it = measures.constBegin(); it != measures.constEnd(); ++it)
                record.measures.insert(it.key(), it.value());
            record.updatedAt = serverTimeLocked();
            return true;
        }
    }
    return false;
}

bool TestServer::deleteHeartRateMeasurement(quint64 userId, qint64 id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (HeartRateRecord &record : m_heartRates[userId]) {
        if (record.id == id && record.deletedAt == 0) {
            // Both times are the same stamp, so a synchronisation since any earlier time answers
            // the deletion.
            record.deletedAt = record.updatedAt = serverTimeLocked();
            return true;
        }
    }
    return false;
}

QList<QVariantMap> TestServer::heartRateMeasurements(quint64 userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QVariantMap> groups;
    // find rather than operator[] because the method is const; an unknown user gives an empty
    // list.
    const auto it = m_heartRates.find(userId);
    if (it == m_heartRates.end())
        return groups;
    for (const HeartRateRecord &record : it->second) {
        if (record.deletedAt == 0)
            groups.append(heartRateGroup(record));
    }
    return groups;
}

QVariantMap TestServer::heartRateGroup(const HeartRateRecord &record) const
{
    // Here ids and dates are numbers, while the upload answers ids as text; "deletedAt" is added
    // only for deleted records.
    QVariantMap group{{QStringLiteral("id"), record.id},
                      {QStringLiteral("date"), record.date},
                      {QStringLiteral("updatedAt"), record.updatedAt},
                      {QStringLiteral("measures"), record.measures}};
    if (record.deletedAt != 0)
        group.insert(QStringLiteral("deletedAt"), record.deletedAt);
    return group;
}

void TestServer::installHeartRateRoutes()
{
    // Upload: a new measurement, id and update time for each group. A group is "date" and
    // "measures" and nothing else (a member the wire format does not name is refused).
    addRoute(QStringLiteral("POST"), QStringLiteral("/users/(\\d+)/heartrate"), true,
             [this](const TestServerRequest &request, const QRegularExpressionMatch &match) {
                 const quint64 userId = match.captured(1).toULongLong();
                 // The path's user must be the session's own, else 403.
                 if (request.sessionUserId != userId)
                     return TestServerReply::error(403, QStringLiteral("not your measurements"));
                 const QVariant groups = request.json().value(QStringLiteral("measureGroups"));
                 // A missing or non-array "measureGroups" answers 400; an empty array stores
                 // nothing and answers an empty list.
                 if (groups.typeId() != QMetaType::QVariantList)
                     return TestServerReply::error(400, QStringLiteral("measureGroups expected"));
                 std::vector<HeartRateRecord> parsed;
                 for (const QVariant &element : groups.toList()) {
                     const QVariantMap group = element.toMap();
                     const QVariant measures = group.value(QStringLiteral("measures"));
                     const std::optional<qint64> date = integerText(group.value(QStringLiteral("date")));
                     const std::optional<QVariantMap> typed = typedMeasures(measures.toMap());
                     // A QVariantMap's keys come sorted, so this comparison demands exactly "date"
                     // and "measures": an extra "id" or a missing member refuses the whole upload.
                     const QStringList members = group.keys();
                     // The measures type is checked on its own because toMap() of a non-map yields
                     // an empty map, which typedMeasures would accept.
                     if (!date || !typed || measures.typeId() != QMetaType::QVariantMap
                         || members != QStringList{QStringLiteral("date"), QStringLiteral("measures")})
                         return TestServerReply::error(400, QStringLiteral("malformed measure group"));
                     HeartRateRecord record;
                     record.date = *date;
                     record.measures = *typed;
                     parsed.push_back(record);
                 }
                 // Nothing is stored unless the whole upload is well-formed.
                 std::lock_guard<std::mutex> lock(m_mutex);
                 // operator[] creates the user's list on a first upload.
                 std::vector<HeartRateRecord> &stored = m_heartRates[userId];
                 QVariantList answered;
                 // Each record gets a later time and the next id in upload order, and the answer
                 // lists them in that same order.
                 for (HeartRateRecord &record : parsed) {
                     record.updatedAt = serverTimeLocked();
                     record.id = m_nextRecordId++;
                     stored.push_back(record);
                     // Ids as texts, times as numbers: the client reads both.
                     answered.append(QVariantMap{{QStringLiteral("date"), record.date},
                                                 {QStringLiteral("id"), QString::number(record.id)},
                                                 {QStringLiteral("updatedAt"), record.updatedAt}});
                 }
                 return TestServerReply::json(200, {{QStringLiteral("measureGroups"), answered}});
             });

    addRoute(QStringLiteral("POST"), QStringLiteral("/users/heartrate/sync"), true, [this](const TestServerRequest &request, const auto &) {
        const QVariantMap body = request.json();
        // Without "lastUpdatedAt", since is the lowest qint64, so every record, deleted ones
        // included, is answered.
        qint64 since = std::numeric_limits<qint64>::min();
        if (body.contains(QStringLiteral("lastUpdatedAt"))) {
            const std::optional<qint64> parsed = integerText(body.value(QStringLiteral("lastUpdatedAt")));
            if (!parsed)
                return TestServerReply::error(400, QStringLiteral("lastUpdatedAt must be milliseconds as text"));
            since = *parsed;
        }
        QList<qint64> toDelete;
        if (body.contains(QStringLiteral("measurementsToBeDeleted"))) {
            const QVariant ids = body.value(QStringLiteral("measurementsToBeDeleted"));
            if (ids.typeId() != QMetaType::QVariantList)
                return TestServerReply::error(400, QStringLiteral("measurementsToBeDeleted must be a list"));
            for (const QVariant &id : ids.toList()) {
                const std::optional<qint64> parsed = integerText(id);
                if (!parsed)
                    return TestServerReply::error(400, QStringLiteral("ids must be texts of digits"));
                toDelete.append(*parsed);
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // The user comes from the session, not from the path; a user with no measurements gets an
        // empty list created.
        std::vector<HeartRateRecord> &stored = m_heartRates[request.sessionUserId];
        for (HeartRateRecord &record : stored) {
            // Unknown or already deleted ids are ignored without error; each deletion gets its own
            // stamp.
            if (record.deletedAt == 0 && toDelete.contains(record.id))
                record.deletedAt = record.updatedAt = serverTimeLocked();
        }
        // now is taken after the deletions, so it is later than every updatedAt in the answer;
        // sent back as "lastUpdatedAt", it yields only changes made after this call.
        const qint64 now = serverTimeLocked();
        QVariantList groups;
        for (const HeartRateRecord &record : stored) {
            // Strictly later: a record stamped exactly at since is not answered again. Deleted
            // records come with "deletedAt", all in storage order.
            if (record.updatedAt > since)
                groups.append(heartRateGroup(record));
        }
        return TestServerReply::json(200, {{QStringLiteral("now"), now}, {QStringLiteral("measureGroups"), groups}});
    });
}
