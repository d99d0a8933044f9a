/*
 * Keeps usage counters in the standard user defaults. Each increment reads the stored value
 * through count, adds one and writes it back as a qint64. Starts are counted at most once per
 * kAppStartIntervalSeconds of monotonic time in this process; a file-level timestamp tracks this,
 * and resetAppStartTime clears it.
 */
#include "app/notifications/AppStatistics.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QVariant>

#include <cmath>
#include <limits>
#include <optional>

const QString AppStatistics::kAppStartCounterKey = QStringLiteral("appStartCounter");
const QString AppStatistics::kAppUploadCounterKey = QStringLiteral("appUploadCounter");
const QString AppStatistics::kCompletedMeasurementsKey = QStringLiteral("completedMeasurements");

namespace {
// Monotonic milliseconds of the last counted start of this process.
std::optional<qint64> appStartTime;

quint64 count(const QString &key)
{
    const QVariant value = UserDefaults::standard().value(key);
    // Accepts any integer or double type the defaults may return. Negative, non-finite or too
    // large numbers, other types and missing values read as 0: -3 stored as Int gives 0, and 12.7
    // stored as Double gives 12.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return quint64(qMax<qint64>(0, value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        // The bound stays below 2^53, where a double still holds every integer exactly.
        return std::isfinite(number) && number >= 0 && number < 9.0e15 ? quint64(number) : 0;
    }
    default:
        return 0;
    }
}

// A counter stops at the largest integer the defaults store: one more would wrap to a negative
// number, which reads as 0, and the next start would count as the first.
void increment(const QString &key)
{
    constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
    const quint64 current = count(key);
    UserDefaults::standard().setValue(key, QVariant::fromValue(qint64(current >= largest ? largest : current + 1)));
}
}

void AppStatistics::incrementAppStartCounter()
{
    const qint64 now = Clock::shared().monotonicMilliseconds();
    // Monotonic time keeps wall-clock changes out of the interval; 43200 s × 1000 is 43 200 000
    // ms.
    if (appStartTime && now - *appStartTime < kAppStartIntervalSeconds * 1000)
        return;
    appStartTime = now;
    increment(kAppStartCounterKey);
}

quint64 AppStatistics::appStartCount()
{
    return count(kAppStartCounterKey);
}

void AppStatistics::incrementUploadCounter()
{
    increment(kAppUploadCounterKey);
}

quint64 AppStatistics::uploadCount()
{
    return count(kAppUploadCounterKey);
}

void AppStatistics::incrementCompletedMeasurementsCount()
{
    increment(kCompletedMeasurementsKey);
}

quint64 AppStatistics::completedMeasurementsCount()
{
    return count(kCompletedMeasurementsKey);
}

void AppStatistics::resetAppStartTime()
{
    appStartTime.reset();
}
