#pragma once
// The ad network's conversion ping, behind a narrow interface: the launch reports one conversion
// with the identifier, label and value of the settings "ads.conversion.id", "ads.conversion.label"
// and "ads.conversion.value". No ad network is reachable here, so the local backend keeps the
// network's own promise for a ping that is not repeatable: it counts once per install. It remembers
// that in the user defaults and tells the console; nothing leaves the machine.
//
// Main thread (user defaults are thread-safe, but the launch is where it is used).
#include <QString>

class AdConversionTracker {
public:
    static const QString kSettingConversionId; // "ads.conversion.id"
    static const QString kSettingLabel;        // "ads.conversion.label"
    static const QString kSettingValue;        // "ads.conversion.value"

    virtual ~AdConversionTracker() = default;
    virtual void reportWithConversionId(const QString &conversionId, const QString &label, const QString &value,
                                        bool isRepeatable) = 0;
};

class LocalAdConversionTracker : public AdConversionTracker {
public:
    // The user-defaults key under which a conversion counts as reported.
    static QString reportedKey(const QString &conversionId, const QString &label); // "adConversion/<id>/<label>"

    void reportWithConversionId(const QString &conversionId, const QString &label, const QString &value,
                                bool isRepeatable) override;
    // Whether the conversion was reported on this install.
    static bool hasReported(const QString &conversionId, const QString &label);
};
