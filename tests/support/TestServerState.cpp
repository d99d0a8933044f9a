// The test server's data as one JSON-ready map, for the server program's file.
#include "support/TestServer.h"

namespace {
// Converts stored sessions into a QVariantList, keeping their order.
QVariantList listOf(const std::vector<QVariantMap> &maps)
{
    QVariantList list;
    for (const QVariantMap &map : maps)
        list.append(map);
    return list;
}
}

// Everything is read under one lock, so the snapshot is consistent. The walk follows m_accounts,
// so measurements, achievements or sessions kept under an id with no account are not written.
QVariantMap TestServer::state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVariantList accounts;
    for (const auto &[id, account] : m_accounts) {
        QVariantList measurements;
        if (const auto it = m_heartRates.find(id); it != m_heartRates.end()) {
            for (const HeartRateRecord &record : it->second)
                measurements.append(heartRateGroup(record));
        }
        QVariantList gamification;
        if (const auto it = m_gamification.find(id); it != m_gamification.end()) {
            for (const GamificationItem &item : it->second)
                gamification.append(QVariantMap{{QStringLiteral("list"), item.list},
                                                {QStringLiteral("addedAt"), item.addedAt},
                                                {QStringLiteral("item"), item.item}});
        }
        const auto sessions = m_sportSessions.find(id);
        accounts.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("email"), account.email},
            {QStringLiteral("password"), account.password},
            {QStringLiteral("facebookAccessToken"), account.facebookAccessToken},
            {QStringLiteral("facebookUserId"), account.facebookUserId},
            {QStringLiteral("userData"), account.userData},
            {QStringLiteral("avatar"), QString::fromLatin1(account.avatar.toBase64())},
            {QStringLiteral("heartRateMeasurements"), measurements},
            {QStringLiteral("gamification"), gamification},
            {QStringLiteral("sportSessions"), sessions == m_sportSessions.end() ? QVariantList() : listOf(sessions->second)},
        });
    }
    // The counters and the last server time are saved so that restoreState can keep ids and stamps
    // from going back.
    return {{QStringLiteral("accounts"), accounts},
            {QStringLiteral("appSettings"), m_appSettings},
            {QStringLiteral("nextUserId"), m_nextUserId},
            {QStringLiteral("nextRecordId"), m_nextRecordId},
            {QStringLiteral("lastServerTime"), m_lastServerTime}};
}

void TestServer::restoreState(const QVariantMap &state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // All per-account data is dropped before loading. App settings and the counters are not
    // cleared and change only as described below.
    m_accounts.clear();
    m_heartRates.clear();
    m_gamification.clear();
    m_sportSessions.clear();
    for (const QVariant &entry : state.value(QStringLiteral("accounts")).toList()) {
        const QVariantMap map = entry.toMap();
        Account account;
        account.id = map.value(QStringLiteral("id")).toULongLong();
        account.email = map.value(QStringLiteral("email")).toString();
        account.password = map.value(QStringLiteral("password")).toString();
        account.facebookAccessToken = map.value(QStringLiteral("facebookAccessToken")).toString();
        account.facebookUserId = map.value(QStringLiteral("facebookUserId")).toString();
        account.userData = map.value(QStringLiteral("userData")).toMap();
        account.avatar = QByteArray::fromBase64(map.value(QStringLiteral("avatar")).toString().toLatin1());
        // If an account id appears twice, the later account's fields win, while the measurements,
        // items and sessions of both entries are appended under that id.
        m_accounts[account.id] = account;
        for (const QVariant &group : map.value(QStringLiteral("heartRateMeasurements")).toList()) {
            const QVariantMap g = group.toMap();
            HeartRateRecord record;
            record.id = g.value(QStringLiteral("id")).toLongLong();
            record.date = g.value(QStringLiteral("date")).toLongLong();
            record.updatedAt = g.value(QStringLiteral("updatedAt")).toLongLong();
            // A missing field converts to 0.
            record.deletedAt = g.value(QStringLiteral("deletedAt")).toLongLong();
            record.measures = g.value(QStringLiteral("measures")).toMap();
            m_heartRates[account.id].push_back(record);
        }
        for (const QVariant &item : map.value(QStringLiteral("gamification")).toList()) {
            const QVariantMap i = item.toMap();
            // A missing "list" becomes empty text, which gamificationChangesLocked reports under
            // "badges".
            m_gamification[account.id].push_back({i.value(QStringLiteral("list")).toString(),
                                                  i.value(QStringLiteral("addedAt")).toLongLong(),
                                                  i.value(QStringLiteral("item")).toMap()});
        }
        for (const QVariant &session : map.value(QStringLiteral("sportSessions")).toList())
            m_sportSessions[account.id].push_back(session.toMap());
    }
    if (state.contains(QStringLiteral("appSettings")))
        m_appSettings = state.value(QStringLiteral("appSettings")).toMap();
    // std::max keeps each counter from going back. For example, a running m_nextRecordId of 10 and
    // a saved 7 stay at 10, so new ids do not repeat ones already handed out.
    m_nextUserId = std::max<quint64>(m_nextUserId, state.value(QStringLiteral("nextUserId")).toULongLong());
    m_nextRecordId = std::max<qint64>(m_nextRecordId, state.value(QStringLiteral("nextRecordId")).toLongLong());
    m_lastServerTime = std::max<qint64>(m_lastServerTime, state.value(QStringLiteral("lastServerTime")).toLongLong());
}
