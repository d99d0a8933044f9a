#pragma once
// A stand-in for the desktop's screen-saver service on a (private) bus: it owns the service name,
// answers Inhibit with a new cookie and records every Inhibit and UnInhibit. With `holdAnswers` set it
// keeps the Inhibit answers back until `answerHeld()`, as a slow desktop would. Main thread.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QSet>

class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    struct Inhibition {
        uint cookie = 0;
        QString applicationName;
        QString reason;
    };

    // Registers the object and the service name on `connection`; `registered()` says whether it could.
    explicit FakeScreenSaver(QDBusConnection connection);
    ~FakeScreenSaver() override;

    bool registered() const { return m_registered; }
    const QList<Inhibition> &inhibitions() const { return m_inhibitions; }
    const QList<uint> &releases() const { return m_releases; }
    // Cookies handed out and not handed back.
    QSet<uint> active() const;

    bool holdAnswers = false;
    void answerHeld();

public Q_SLOTS:
    uint Inhibit(const QString &applicationName, const QString &reason);
    void UnInhibit(uint cookie);

private:
    QDBusConnection m_connection;
    QList<Inhibition> m_inhibitions;
    QList<uint> m_releases;
    QList<QDBusMessage> m_held;
    uint m_nextCookie = 41;
    bool m_registered = false;
};
