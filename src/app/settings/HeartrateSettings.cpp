/*
 * Mirrors every property the settings class declares itself into the standard user defaults by
 * reflection, each under its property name. Loading takes each stored value, or the registered
 * default when the stored one is missing or of another kind, and writes it through the property.
 * Saving reads each property back, stores it, synchronizes and posts the change notification. The
 * constructor loads and then saves, and takeServerSettings sets the flag and then saves.
 */
#include "app/settings/HeartrateSettings.h"

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QMetaProperty>

#include <optional>

const QString HeartrateSettings::kDidChangeNotification = QStringLiteral("HeartrateSettingsDidChangeNotification");

namespace {
// Bool counts as a number here, so a flag stored as 0 or 1.0 still converts to a flag.
bool isNumber(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// `value` as the property's type when it is of that kind (a flag or number from any number, a
// text from a text); nothing when it is of another kind.
std::optional<QVariant> usableValue(const QMetaProperty &property, const QVariant &value)
{
    const int wanted = property.metaType().id();
    const int given = value.typeId();
    if (given == wanted)
        return value;
    if (isNumber(wanted) && isNumber(given)) {
        QVariant converted = value;
        if (converted.convert(property.metaType()))
            return converted;
    }
    return std::nullopt;
}

// The properties the object's own class declares (not the inherited ones), in declaration order.
QList<QMetaProperty> mirroredProperties(const QObject &object)
{
    const QMetaObject *meta = object.metaObject();
    QList<QMetaProperty> list;
    // Starting at propertyOffset skips the properties of QObject itself, such as objectName, so
    // they are never stored.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        list << meta->property(i);
    return list;
}
}

HeartrateSettings::HeartrateSettings(QObject *parent)
    : QObject(parent)
{
    // Loading comes first so that stored values are not overwritten by the member initializers.
    // The save then writes back whatever was chosen and posts the notification while the object is
    // still being constructed.
    loadFromUserDefaults();
    saveToUserDefaults();
}

QVariantMap HeartrateSettings::registeredDefaults()
{
    return {{QStringLiteral("enableCrossPromoScreen"), true}};
}

void HeartrateSettings::loadFromUserDefaults()
{
    Q_ASSERT(MainQueue::isMain());
    const UserDefaults &defaults = UserDefaults::standard();
    const QVariantMap registered = registeredDefaults();
    for (const QMetaProperty &property : mirroredProperties(*this)) {
        const QString key = QString::fromLatin1(property.name());
        std::optional<QVariant> value = usableValue(property, defaults.value(key));
        // Example: a stored text "yes" for the flag is unusable, so the registered true is taken
        // instead, while a stored Int 0 converts to false and wins.
        if (!value && registered.contains(key))
            value = usableValue(property, registered.value(key));
        if (value)
            property.write(this, *value);
    }
}

void HeartrateSettings::saveToUserDefaults()
{
    Q_ASSERT(MainQueue::isMain());
    UserDefaults &defaults = UserDefaults::standard();
    for (const QMetaProperty &property : mirroredProperties(*this)) {
        const QVariant value = property.read(this);
        if (value.isValid())
            defaults.setValue(QString::fromLatin1(property.name()), value);
    }
    defaults.synchronize();
    NotificationCenter::defaultCenter().post(kDidChangeNotification, this, QVariant::fromValue<QObject *>(this));
}

void HeartrateSettings::takeServerSettings(const KDNetworkSettings &settings)
{
    Q_ASSERT(MainQueue::isMain());
    setEnableCrossPromoScreen(settings.enableCrossPromoScreen);
    saveToUserDefaults();
}
