#pragma once
// Sets the process's local time zone (the TZ variable) for a scope and restores it afterwards, so
// that local wall-clock times follow a zone with daylight-saving changes whatever the machine's.
// Make QDateTime values in local time only after the zone is set.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray &zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        change(zone);
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

    // Moves the process to another zone (as a person travelling, or the desktop's setting changing).
    void change(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool m_hadZone;
    QByteArray m_previous;
};
