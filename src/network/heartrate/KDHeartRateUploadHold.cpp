/*
 * Counts the active upload holds of each measurement objectId in one process-wide map, so isHeld
 * answers true while any hold on that measurement lasts. A hold adds one when it is made and
 * removes one when it is released, destroyed or assigned over, and a move hands the hold on
 * without touching the map.
 */
#include "network/heartrate/KDHeartRateUploadHold.h"

#include "database/KDDatabaseHeartRateMeasurement.h"
#include "platform/MainQueue.h"

#include <QHash>

#include <utility>

namespace {
// Active holds per measurement. Main thread only.
QHash<QString, int> &holds()
{
    static QHash<QString, int> active;
    return active;
}
}

KDHeartRateUploadHold::KDHeartRateUploadHold(const KDDatabaseHeartRateMeasurement &measurement)
    : m_objectId(measurement.objectId())
{
    Q_ASSERT(MainQueue::isMain());
    // A measurement without an objectId takes no count, so that hold starts and stays inactive.
    if (!m_objectId.isEmpty())
        ++holds()[m_objectId];
}

KDHeartRateUploadHold::~KDHeartRateUploadHold()
{
    release();
}

KDHeartRateUploadHold::KDHeartRateUploadHold(KDHeartRateUploadHold &&other) noexcept
    : m_objectId(std::exchange(other.m_objectId, QString()))
{
}

KDHeartRateUploadHold &KDHeartRateUploadHold::operator=(KDHeartRateUploadHold &&other) noexcept
{
    if (this != &other) {
        release();
        // The source is left with an empty id, so its later destructor releases nothing.
        m_objectId = std::exchange(other.m_objectId, QString());
    }
    return *this;
}

void KDHeartRateUploadHold::release()
{
    if (m_objectId.isEmpty())
        return;
    Q_ASSERT(MainQueue::isMain());
    auto it = holds().find(m_objectId);
    // Two holds on one measurement count 2; ending one leaves 1 and the measurement still held,
    // and ending the second removes the entry.
    if (it != holds().end() && --it.value() <= 0)
        holds().erase(it);
    // Clearing the id makes a second release, and the destructor after it, do nothing.
    m_objectId.clear();
}

bool KDHeartRateUploadHold::isHeld(const QString &measurementObjectId)
{
    return holds().contains(measurementObjectId);
}
