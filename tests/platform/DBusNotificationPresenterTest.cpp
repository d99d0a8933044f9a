// The desktop-notification presenter against a private session bus with a fake notification server:
// what it sends, the click it reports, and the clicks it must not take.
#include "platform/notifications/DBusNotificationPresenter.h"

#include "platform/notifications/LocalNotificationScheduler.h"
#include "support/FakeClock.h"
#include "support/FakeNotificationServer.h"
#include "support/PrivateSessionBus.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QGuiApplication>

namespace {
// A reminder with a fixed fire time, body, default sound and an ID in userInfo. The action
// parameter allows an empty label, to exercise the fallback.
LocalNotification reminder(const QString &id, const QString &action = QStringLiteral("Measure Now"))
{
    LocalNotification n;
    n.fireDate = QDateTime(QDate(2026, 3, 27), QTime(17, 23));
    n.alertBody = QStringLiteral("It is time to measure your heart rate");
    n.alertAction = action;
    n.soundName = LocalNotification::kDefaultSoundName;
    n.userInfo = {{QStringLiteral("ID"), id}};
    return n;
}
}

class DBusNotificationPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The private bus must have started; otherwise its error is printed. The display name set
        // here is what the notifications carry as app name, summary and fallback action label.
        ASSERT_FALSE(bus.address().isEmpty()) << bus.error().toStdString();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Pulsory"));
    }

    // Shows a notification and waits until the server has it. Its reply (the id) then reaches the
    // presenter before any signal the server sends afterwards.
    uint show(DBusNotificationPresenter &presenter, FakeNotificationServer &server, const LocalNotification &n)
    {
        // Counts the calls before presenting, so the wait ends on this notification's call.
        // Returns its id, or 0 if the server received nothing.
        const int calls = int(server.calls().size());
        presenter.present(n);
        EXPECT_TRUE(waitUntil([&] { return server.calls().size() > calls; }));
        return server.calls().isEmpty() ? 0 : server.calls().back().id;
    }

    TestEnvironment environment;
    PrivateSessionBus bus;
};

TEST_F(DBusNotificationPresenterTest, SendsTheNotificationAndReportsAClickOnce)
{
    FakeNotificationServer server(bus.connect("server"));
    ASSERT_TRUE(server.registered());
    DBusNotificationPresenter presenter(bus.connect("client"));
    QList<LocalNotification> clicked;
    presenter.setClickHandler([&](const LocalNotification &n) { clicked << n; });

    const uint first = show(presenter, server, reminder("remindNotificationID"));
    const FakeNotificationServer::Call call = server.calls().at(0);
    EXPECT_EQ(call.appName, "Pulsory");
    EXPECT_EQ(call.summary, "Pulsory");
    EXPECT_EQ(call.body, "It is time to measure your heart rate");
    // The default action comes first, followed by the notification's label. The default sound name
    // goes out as the sound-name hint "message-new-instant", with no replaced notification and an
    // expiry of -1.
    EXPECT_EQ(call.actions, QStringList({"default", "Measure Now"}));
    EXPECT_EQ(call.hints.value("sound-name"), "message-new-instant");
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.expireTimeout, -1);
    const uint second = show(presenter, server, reminder("summaryNotificationID", QString()));
    // With an empty action label, the application's display name takes its place.
    EXPECT_EQ(server.calls().at(1).actions, QStringList({"default", "Pulsory"}));

    // A click on the second notification is reported to the handler with that notification's own
    // userInfo.
    server.click(second);
    ASSERT_TRUE(waitUntil([&] { return clicked.size() == 1; }));
    EXPECT_EQ(clicked.at(0).userInfo.value("ID"), "summaryNotificationID");
    // A second click on the same one, then a click on the other: only the other is new.
    server.click(second);
    server.click(first);
    ASSERT_TRUE(waitUntil([&] { return clicked.size() >= 2; }));
    EXPECT_EQ(clicked.at(1).userInfo.value("ID"), "remindNotificationID");
    // Both shown notifications have been clicked, so the count of shown ones is back to 0.
    EXPECT_EQ(presenter.shownCount(), 0);
    // Exactly two: the repeated click on the second notification was not reported again.
    EXPECT_EQ(clicked.size(), 2);
}

TEST_F(DBusNotificationPresenterTest, IgnoresClosedNotificationsAndOtherSenders)
{
    FakeNotificationServer server(bus.connect("server"));
    ASSERT_TRUE(server.registered());
    DBusNotificationPresenter presenter(bus.connect("client"));
    QStringList clicked;
    presenter.setClickHandler([&](const LocalNotification &n) { clicked << n.userInfo.value("ID").toString(); });
    const uint closed = show(presenter, server, reminder("idleNotificationID"));
    const uint open = show(presenter, server, reminder("remindNotificationID"));

    // Once a notification is closed, a later click on it must not reach the handler.
    server.close(closed);
    server.click(closed);
    // Another peer on the bus sends the service's click signal for the open notification. Its own
    // call to the bus returns after the bus has routed that signal.
    QDBusConnection impostor = bus.connect("impostor");
    QDBusMessage forged = QDBusMessage::createSignal(DBusNotificationPresenter::kPath, DBusNotificationPresenter::kInterface,
                                                     QStringLiteral("ActionInvoked"));
    forged << open << QStringLiteral("default");
    // The forged signal has the right path, interface and member; it differs only in its sender.
    ASSERT_TRUE(impostor.send(forged));
    impostor.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                 "GetId"));
    // A click on a later notification arrives after everything above.
    server.click(show(presenter, server, reminder("barrier")));
    ASSERT_TRUE(waitUntil([&] { return clicked.contains("barrier"); }));
    // Only the barrier click was reported: neither the closed notification's click nor the forged
    // one got through.
    EXPECT_EQ(clicked, QStringList({"barrier"}));
    // Of the three shown, one was closed and one clicked, leaving only the open one counted.
    EXPECT_EQ(presenter.shownCount(), 1);
    // A real click from the server on the still-open notification is reported.
    server.click(open);
    ASSERT_TRUE(waitUntil([&] { return clicked.size() == 2; }));
    EXPECT_EQ(clicked.at(1), "remindNotificationID");
}

TEST_F(DBusNotificationPresenterTest, WithoutANotificationServiceTheConsoleSaysSo)
{
    // No notification server is registered on this bus, so presenting fails. The failure is logged
    // and nothing is counted as shown.
    DBusNotificationPresenter presenter(bus.connect("client"));
    presenter.present(reminder("remindNotificationID"));
    ASSERT_TRUE(waitUntil([&] { return environment.logContains("did not show a notification"); }));
    EXPECT_EQ(presenter.shownCount(), 0);
}

TEST_F(DBusNotificationPresenterTest, ADueReminderIsShownOnTheDesktopAndItsClickReachesTheApplication)
{
    FakeNotificationServer server(bus.connect("server"));
    ASSERT_TRUE(server.registered());
    // The fake clock starts one minute before the daily reminder is due.
    FakeClock clock(QDateTime(QDate(2026, 3, 23), QTime(7, 59)));
    ScopedClock clockScope(clock);
    LocalNotificationScheduler scheduler(std::make_shared<DBusNotificationPresenter>(bus.connect("client")));
    // With the application reported inactive, the due reminder is expected on the desktop.
    scheduler.setApplicationActiveTest([] { return false; });
    QList<LocalNotificationScheduler::Delivery> received;
    scheduler.setReceiveHandler([&](const LocalNotification &n, LocalNotificationScheduler::Delivery delivery) {
        EXPECT_EQ(n.userInfo.value("ID"), "remindNotificationID");
        received << delivery;
    });
    LocalNotification n = reminder("remindNotificationID");
    n.fireDate = QDateTime(QDate(2026, 3, 23), QTime(8, 0));
    n.repeatInterval = LocalNotification::RepeatInterval::Day;
    scheduler.scheduleLocalNotification(n);

    // Advancing 60 seconds reaches the 8:00 fire time, and the explicit check then presents the
    // reminder through the D-Bus presenter.
    clock.advance(60 * 1000);
    scheduler.check();
    ASSERT_TRUE(waitUntil([&] { return server.calls().size() == 1; }));
    EXPECT_EQ(server.calls().at(0).body, "It is time to measure your heart rate");
    // Being shown alone does not reach the receive handler. Only the click below does, reported as
    // a Clicked delivery.
    EXPECT_TRUE(received.isEmpty());
    server.click(server.calls().at(0).id);
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<LocalNotificationScheduler::Delivery>{LocalNotificationScheduler::Delivery::Clicked});
}
