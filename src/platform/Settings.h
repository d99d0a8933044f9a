#pragma once
// The application's settings: `Settings.json` of the main bundle, overridden key by key by
// `Settings.json` in the data folder (objects merge, other values replace). Keys may be dotted paths
// into nested objects ("server.baseURL"). Keys, ids and secrets of outside services live here,
// never as constants in the code. `shared()` loads on first use; tests install their own with
// `setShared`. Thread-safe.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class Settings {
public:
    explicit Settings(QVariantMap values);

    static Settings &shared();
    // Installs the shared settings (null: load from the files again on next use).
    static void setShared(std::shared_ptr<Settings> settings);
    // Reads the bundle's file and the data folder's override.
    static std::shared_ptr<Settings> loadDefault();

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    QString string(const QString &key, const QString &defaultValue = QString()) const;
    // Only a JSON true or false; anything else is refused with a console line and gives the default.
    bool boolean(const QString &key, bool defaultValue = false) const;
    QVariantMap values() const { return m_values; }

    // `base` with `override` merged in (nested objects merge, everything else replaces).
    static QVariantMap merged(QVariantMap base, const QVariantMap &override);

private:
    QVariantMap m_values;
};
