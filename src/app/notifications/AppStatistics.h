#pragma once
// Three usage counters in the standard user defaults, which decide when the tour, the
// cross-promotion screen and the invitation are offered: application starts (at most one per 12
// hours of one running process), measurements saved from the result screen, and measurements the
// sensor finished. Each increment writes the defaults out at once. A stored value that is not a
// non-negative number reads as 0.
//
// Class methods only; main thread. The one piece of state is when this process last counted a
// start (on the shared clock's monotonic scale).
#include <QString>

class AppStatistics {
public:
    static const QString kAppStartCounterKey;          // "appStartCounter"
    static const QString kAppUploadCounterKey;         // "appUploadCounter"
    static const QString kCompletedMeasurementsKey;    // "completedMeasurements"
    static constexpr qint64 kAppStartIntervalSeconds = 43200;

    // Counts a start unless this process counted one less than 12 hours ago.
    static void incrementAppStartCounter();
    static quint64 appStartCount();
    static void incrementUploadCounter();
    static quint64 uploadCount();
    static void incrementCompletedMeasurementsCount();
    static quint64 completedMeasurementsCount();

    // Forgets when this process last counted a start, as a new process would (tests).
    static void resetAppStartTime();
};
