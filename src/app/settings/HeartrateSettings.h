#pragma once
// The settings the server sends to the application, mirrored into the standard user defaults so
// that the last answer survives restarts. Today one flag: `enableCrossPromoScreen`, whether the
// cross-promotion screen may be offered after a measurement (YES until the server's settings reply,
// KDNSettingsSuccessResponse, says otherwise).
//
// Every property this class declares itself (Q_PROPERTY) takes part in the mirror under its own
// name; a property added later joins without further code. Each has a registered default that
// answers while user defaults hold no usable value for it; a stored value of the wrong type (a text
// for a flag) reads as absent. Every save posts "HeartrateSettingsDidChangeNotification" on the
// default notification centre with the settings object (QObject *) as the notification's object.
//
// Main thread only.
#include "network/settings/KDNetworkSettings.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class HeartrateSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enableCrossPromoScreen READ enableCrossPromoScreen WRITE setEnableCrossPromoScreen)

public:
    static const QString kDidChangeNotification; // "HeartrateSettingsDidChangeNotification"

    // Loads the stored values (or the registered defaults), then saves them (and posts).
    explicit HeartrateSettings(QObject *parent = nullptr);

    // The registered defaults: {"enableCrossPromoScreen": YES}.
    static QVariantMap registeredDefaults();

    void loadFromUserDefaults();
    void saveToUserDefaults();

    // Takes the server's answer (its cross-promotion flag), then saves.
    void takeServerSettings(const KDNetworkSettings &settings);

    bool enableCrossPromoScreen() const { return m_enableCrossPromoScreen; }
    void setEnableCrossPromoScreen(bool enable) { m_enableCrossPromoScreen = enable; }

private:
    bool m_enableCrossPromoScreen = true;
};
