#pragma once
// One local notification: when it fires, whether it repeats, what it says and what it carries.
//
// The fire date is a wall-clock time: only its date and time of day count, read in the time zone
// that is current when it is due, so a reminder at 08:00 stays at 08:00 after a daylight-saving
// change or a move to another zone. Daily and weekly repeats step the date by one or seven calendar
// days and keep the time of day. A wall time that a daylight-saving change skips (02:30 on the
// night the clocks go forward) is read with the offset in force before the change (03:30).
//
// A plain value; every member may be used on any thread.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

struct LocalNotification {
    enum class RepeatInterval { None, Day, Week };

    // The sound name of the platform's default notification sound.
    static const QString kDefaultSoundName;

    QDateTime fireDate;
    RepeatInterval repeatInterval = RepeatInterval::None;
    QString alertBody;
    QString alertAction;
    QString soundName;
    QVariantMap userInfo;

    // The fire date's date and time of day (a date-time given in another time spec is first moved
    // to local time).
    QDate wallDate() const;
    QTime wallTime() const;
    // The moment the fire date names in the current local time zone.
    QDateTime fireInstant() const;
    // The wall-clock date-time `date` at `time`, as a moment in the current local time zone.
    static QDateTime instantOf(const QDate &date, const QTime &time);
    // The fire date moved on by one repeat interval (unchanged without a repeat).
    QDateTime nextFireDate() const;

    // The form kept in user defaults (the fire date as local date and time without an offset), and
    // back; nothing for a value that is not such a form.
    QVariantMap toVariantMap() const;
    static std::optional<LocalNotification> fromVariant(const QVariant &value);
};
