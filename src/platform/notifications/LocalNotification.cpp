#include "platform/notifications/LocalNotification.h"

const QString LocalNotification::kDefaultSoundName = QStringLiteral("default");

namespace {
const QString kFireDateKey = QStringLiteral("fireDate");
const QString kRepeatKey = QStringLiteral("repeatInterval");
const QString kBodyKey = QStringLiteral("alertBody");
const QString kActionKey = QStringLiteral("alertAction");
const QString kSoundKey = QStringLiteral("soundName");
const QString kUserInfoKey = QStringLiteral("userInfo");

QString repeatName(LocalNotification::RepeatInterval interval)
{
    switch (interval) {
    case LocalNotification::RepeatInterval::Day:
        return QStringLiteral("day");
    case LocalNotification::RepeatInterval::Week:
        return QStringLiteral("week");
    case LocalNotification::RepeatInterval::None:
        break;
    }
    return QString();
}

// A text value of the stored form; a value of another type reads as absent.
QString textOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
}

QDate LocalNotification::wallDate() const
{
    return fireDate.timeSpec() == Qt::LocalTime ? fireDate.date() : fireDate.toLocalTime().date();
}

QTime LocalNotification::wallTime() const
{
    return fireDate.timeSpec() == Qt::LocalTime ? fireDate.time() : fireDate.toLocalTime().time();
}

QDateTime LocalNotification::fireInstant() const
{
    return instantOf(wallDate(), wallTime());
}

QDateTime LocalNotification::instantOf(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid() || !date.isValid() || !time.isValid())
        return local;
    // The clocks skip this wall time: read it with the offset of the day before, the one in force
    // before the change.
    const QDateTime asUtc(date, time, Qt::UTC);
    const int offsetBefore = asUtc.addDays(-1).toLocalTime().offsetFromUtc();
    return asUtc.addSecs(-offsetBefore).toLocalTime();
}

QDateTime LocalNotification::nextFireDate() const
{
    // Stepped on the calendar date, never on the moment: a day across a daylight-saving change
    // keeps its wall time (and a skipped wall time is kept as it is, to be read when due).
    switch (repeatInterval) {
    case RepeatInterval::Day:
        return QDateTime(wallDate().addDays(1), wallTime(), Qt::LocalTime);
    case RepeatInterval::Week:
        return QDateTime(wallDate().addDays(7), wallTime(), Qt::LocalTime);
    case RepeatInterval::None:
        break;
    }
    return fireDate;
}

QVariantMap LocalNotification::toVariantMap() const
{
    QVariantMap map;
    // Date and time apart: a skipped wall time makes an invalid QDateTime, which writes no text.
    map.insert(kFireDateKey, wallDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                                 + wallTime().toString(QStringLiteral("HH:mm:ss")));
    if (repeatInterval != RepeatInterval::None)
        map.insert(kRepeatKey, repeatName(repeatInterval));
    if (!alertBody.isEmpty())
        map.insert(kBodyKey, alertBody);
    if (!alertAction.isEmpty())
        map.insert(kActionKey, alertAction);
    if (!soundName.isEmpty())
        map.insert(kSoundKey, soundName);
    if (!userInfo.isEmpty())
        map.insert(kUserInfoKey, userInfo);
    return map;
}

std::optional<LocalNotification> LocalNotification::fromVariant(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const QString fireText = textOf(map, kFireDateKey);
    const QDate date = QDate::fromString(fireText.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(fireText.mid(11), QStringLiteral("HH:mm:ss"));
    if (fireText.size() != 19 || fireText.at(10) != QLatin1Char('T') || !date.isValid() || !time.isValid())
        return std::nullopt;
    LocalNotification notification;
    notification.fireDate = QDateTime(date, time, Qt::LocalTime);
    const QString repeat = textOf(map, kRepeatKey);
    if (repeat == repeatName(RepeatInterval::Day))
        notification.repeatInterval = RepeatInterval::Day;
    else if (repeat == repeatName(RepeatInterval::Week))
        notification.repeatInterval = RepeatInterval::Week;
    else if (!repeat.isEmpty())
        return std::nullopt;
    notification.alertBody = textOf(map, kBodyKey);
    notification.alertAction = textOf(map, kActionKey);
    notification.soundName = textOf(map, kSoundKey);
    const QVariant info = map.value(kUserInfoKey);
    if (info.typeId() == QMetaType::QVariantMap)
        notification.userInfo = info.toMap();
    return notification;
}
