/*
 * Holds one parsed map of settings and a lazily built shared instance behind a mutex; loadDefault
 * reads the bundle file and merges the data-folder file over it, and the typed readers all go
 * through value(), which resolves plain and dotted keys.
 */
#include "platform/Settings.h"

#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/JsonFile.h"
#include "platform/Paths.h"

#include <mutex>

namespace {
std::mutex sharedMutex;
std::shared_ptr<Settings> sharedSettings;
}

Settings::Settings(QVariantMap values)
    : m_values(std::move(values))
{
}

Settings &Settings::shared()
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    if (!sharedSettings)
        sharedSettings = loadDefault();
    return *sharedSettings;
}

void Settings::setShared(std::shared_ptr<Settings> settings)
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    sharedSettings = std::move(settings);
}

std::shared_ptr<Settings> Settings::loadDefault()
{
    QVariantMap values = JsonFile::readObject(Bundle::main().path() + QStringLiteral("/Settings.json"), QStringLiteral("Settings"));
    values = merged(values, JsonFile::readObject(Paths::dataDirectory() + QStringLiteral("/Settings.json"), QStringLiteral("Settings")));
    return std::make_shared<Settings>(values);
}

QVariantMap Settings::merged(QVariantMap base, const QVariantMap &override)
{
    for (auto it = override.begin(); it != override.end(); ++it) {
        // Example: base {server: {a: 1, b: 2}} with override {server: {b: 3}} gives {server: {a:
        // 1, b: 3}}; an override of server: "x" would replace the whole object.
        const QVariant existing = base.value(it.key());
        if (existing.typeId() == QMetaType::QVariantMap && it.value().typeId() == QMetaType::QVariantMap)
            base.insert(it.key(), merged(existing.toMap(), it.value().toMap()));
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

QVariant Settings::value(const QString &key, const QVariant &defaultValue) const
{
    // A key stored literally with a dot wins over the nested path it spells.
    if (m_values.contains(key))
        return m_values.value(key);
    const QStringList parts = key.split(QLatin1Char('.'));
    QVariant current = m_values;
    // Each part must name a member of a map, e.g. "server.baseURL" reads baseURL inside server; a
    // missing member or a non-map on the way gives the default.
    for (const QString &part : parts) {
        if (current.typeId() != QMetaType::QVariantMap)
            return defaultValue;
        const QVariantMap map = current.toMap();
        if (!map.contains(part))
            return defaultValue;
        current = map.value(part);
    }
    return current;
}

QString Settings::string(const QString &key, const QString &defaultValue) const
{
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : defaultValue;
}

bool Settings::boolean(const QString &key, bool defaultValue) const
{
    // Because value() is called without a default, a missing key is invalid here and gives
    // defaultValue.
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // "no", "off", 0 or null would otherwise read as whatever QVariant makes of them.
    ConsoleLog::log(QStringLiteral("Settings: \"%1\" must be true or false; %2 is refused, %3 is used")
                        .arg(key, v.isNull() ? QStringLiteral("null") : QStringLiteral("\"%1\"").arg(v.toString()),
                             defaultValue ? QStringLiteral("true") : QStringLiteral("false")));
    return defaultValue;
}
