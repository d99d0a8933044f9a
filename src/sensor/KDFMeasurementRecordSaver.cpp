/*
 * Saves a finished measurement as a heart-rate record and wraps the result for the decoder's
 * environment. save() checks the store, creates the entity in the main context, sets rate,
 * duration and date, and writes synchronously; each failure is logged through failed() and
 * returned with a null record. recordCreation() captures the store and an optional observer, and
 * answers an empty std::any when no record was saved.
 */
#include "sensor/KDFMeasurementRecordSaver.h"

#include "database/store/KDPersistentStore.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"

#include <QDateTime>
#include <QVariant>

#include <cmath>
#include <utility>

namespace {

// Logs the message and builds an outcome with no record, so every failure path can return it
// directly.
KDFMeasurementRecordSaver::Outcome failed(KDDatabaseError::Code code, const QString &message)
{
    ConsoleLog::log(QStringLiteral("Measurement: not saved: %1").arg(message));
    return {nullptr, KDDatabaseError(code, message)};
}

} // namespace

KDFMeasurementRecordSaver::Outcome KDFMeasurementRecordSaver::save(const KDFFinishedMeasurement &finished,
                                                                   const std::shared_ptr<KDPersistentStore> &store)
{
    Q_ASSERT_X(MainQueue::isMain(), "KDFMeasurementRecordSaver::save", "main queue only");
    if (!store)
        return failed(KDDatabaseError::StoreClosed, QStringLiteral("no store is open"));
    KDDatabaseHeartRateMeasurement::Ptr record = KDDatabaseHeartRateMeasurement::createEntityInContext(store->mainContext());
    if (!record || !record->persistentObject())
        return failed(KDDatabaseError::WriteFailed, QStringLiteral("the store could not make a record"));
    record->setHeartRateValue(finished.heartRateValue);
    record->setMeasurementDuration(finished.measurementDuration);
    // The date is in seconds since the epoch; it is rounded to whole milliseconds, so 1.0004 s
    // becomes 1000 ms.
    record->setDate(QDateTime::fromMSecsSinceEpoch(std::llround(finished.date * 1000.0)));
    const KDDatabaseError error = record->saveAndWait();
    if (!error.ok())
        return failed(error.code(), error.message());
    return {std::move(record), KDDatabaseError()};
}

std::function<std::any(const KDFFinishedMeasurement &)>
KDFMeasurementRecordSaver::recordCreation(std::shared_ptr<KDPersistentStore> store, std::function<void(const Outcome &)> saved)
{
    return [store = std::move(store), saved = std::move(saved)](const KDFFinishedMeasurement &finished) -> std::any {
        const Outcome outcome = save(finished, store);
        if (saved)
            saved(outcome);
        if (!outcome.record)
            return std::any();
        return std::any(QVariant::fromValue(outcome.record));
    };
}
