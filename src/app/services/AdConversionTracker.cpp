/*
 * Local backend for conversion pings. A report stores true under a key built from the conversion
 * id and label in the user defaults, then logs the conversion. A non-repeatable report is dropped
 * when that key is already set.
 */
#include "app/services/AdConversionTracker.h"

#include "platform/ConsoleLog.h"
#include "platform/UserDefaults.h"

const QString AdConversionTracker::kSettingConversionId = QStringLiteral("ads.conversion.id");
const QString AdConversionTracker::kSettingLabel = QStringLiteral("ads.conversion.label");
const QString AdConversionTracker::kSettingValue = QStringLiteral("ads.conversion.value");

QString LocalAdConversionTracker::reportedKey(const QString &conversionId, const QString &label)
{
    return QStringLiteral("adConversion/%1/%2").arg(conversionId, label);
}

bool LocalAdConversionTracker::hasReported(const QString &conversionId, const QString &label)
{
    return UserDefaults::standard().boolForKey(reportedKey(conversionId, label));
}

void LocalAdConversionTracker::reportWithConversionId(const QString &conversionId, const QString &label,
                                                      const QString &value, bool isRepeatable)
{
    // An empty id means no conversion is configured, so nothing is stored or logged.
    if (conversionId.isEmpty())
        return;
    if (!isRepeatable && hasReported(conversionId, label))
        return;
    // Repeatable reports set the flag too, so a later non-repeatable one with the same id and
    // label is skipped.
    UserDefaults::standard().setValue(reportedKey(conversionId, label), true);
    ConsoleLog::log(QStringLiteral("Ad conversion %1 (%2) with value %3 counted on this install").arg(conversionId, label, value));
}
