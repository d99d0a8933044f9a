// Holding the screen saver off through the desktop's service, against a private session bus with a
// stand-in service: the cookie is kept and handed back, late answers are released, the
// application's idle-timer flag drives it, and a desktop without the service costs nothing.
#include "platform/ui/ScreenSaverInhibitor.h"

#include "platform/ui/Application.h"
#include "support/FakeScreenSaver.h"
#include "support/PrivateSessionBus.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>

namespace {
const QString kReason = QStringLiteral("Measuring the heart rate");
}

class ScreenSaverInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << bus.error().toStdString();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Pulsory"));
    }

    TestEnvironment environment;
    PrivateSessionBus bus;
};

TEST_F(ScreenSaverInhibitorTest, TheApplicationsIdleTimerHoldsTheScreenSaverOffAndHandsItBack)
{
    FakeScreenSaver service(bus.connect("service"));
    ASSERT_TRUE(service.registered());
    Application application;
    auto *inhibitor = new ScreenSaverInhibitor(bus.connect("client"), kReason);
    application.setScreenSaverInhibitor(inhibitor);
    EXPECT_FALSE(inhibitor->isInhibited());

    // Asked twice while the first answer is on its way: one inhibition.
    application.setIdleTimerDisabled(true);
    application.setIdleTimerDisabled(true);
    ASSERT_TRUE(waitUntil([&] { return inhibitor->isHeld(); }));
    ASSERT_EQ(service.inhibitions().size(), 1);
    EXPECT_EQ(service.inhibitions().at(0).applicationName, "Pulsory");
    EXPECT_EQ(service.inhibitions().at(0).reason, kReason);

    application.setIdleTimerDisabled(false);
    EXPECT_FALSE(inhibitor->isHeld());
    ASSERT_TRUE(waitUntil([&] { return service.active().isEmpty(); }));
    EXPECT_EQ(service.releases(), QList<uint>{service.inhibitions().at(0).cookie});

    // Held again, then the application goes: the inhibitor hands its cookie back on the way out.
    application.setIdleTimerDisabled(true);
    ASSERT_TRUE(waitUntil([&] { return inhibitor->isHeld(); }));
    application.setScreenSaverInhibitor(nullptr);
    ASSERT_TRUE(waitUntil([&] { return service.active().isEmpty(); }));
    EXPECT_EQ(service.inhibitions().size(), 2);
}

TEST_F(ScreenSaverInhibitorTest, ACookieThatArrivesAfterTheReleaseIsHandedBack)
{
    FakeScreenSaver service(bus.connect("service"));
    ASSERT_TRUE(service.registered());
    service.holdAnswers = true;
    {
        ScreenSaverInhibitor inhibitor(bus.connect("client"), kReason);
        inhibitor.setInhibited(true);
        ASSERT_TRUE(waitUntil([&] { return service.inhibitions().size() == 1; }));
        inhibitor.setInhibited(false);
        service.answerHeld();
        ASSERT_TRUE(waitUntil([&] { return service.releases().size() == 1; }));
        EXPECT_TRUE(service.active().isEmpty());
        EXPECT_FALSE(inhibitor.isHeld());

        // Gone before its answer came: the late cookie is released all the same.
        inhibitor.setInhibited(true);
        ASSERT_TRUE(waitUntil([&] { return service.inhibitions().size() == 2; }));
    }
    service.answerHeld();
    ASSERT_TRUE(waitUntil([&] { return service.releases().size() == 2; }));
    EXPECT_TRUE(service.active().isEmpty());
}

TEST_F(ScreenSaverInhibitorTest, WithoutTheServiceNothingIsHeldAndTheConsoleSaysSoOnce)
{
    ScreenSaverInhibitor inhibitor(bus.connect("client"), kReason);
    inhibitor.setInhibited(true);
    ASSERT_TRUE(waitUntil([&] { return environment.logContains("did not hold the screen saver off"); }));
    EXPECT_FALSE(inhibitor.isHeld());
    EXPECT_TRUE(inhibitor.isInhibited());

    // The next request asks again, and a service that has come up since grants it.
    FakeScreenSaver late(bus.connect("service"));
    ASSERT_TRUE(late.registered());
    inhibitor.setInhibited(false);
    inhibitor.setInhibited(true);
    ASSERT_TRUE(waitUntil([&] { return inhibitor.isHeld(); }));
    int failures = 0;
    for (const QString &line : environment.logLines())
        failures += line.contains("did not hold the screen saver off") ? 1 : 0;
    EXPECT_EQ(failures, 1);
}

TEST_F(ScreenSaverInhibitorTest, WithoutABusConnectionNothingIsHeldAndTheConsoleSaysSoOnce)
{
    ScreenSaverInhibitor inhibitor(QDBusConnection(QStringLiteral("no-such-connection")), kReason);
    for (bool inhibited : {true, false, true}) {
        inhibitor.setInhibited(inhibited);
        EXPECT_FALSE(inhibitor.isHeld());
    }
    EXPECT_EQ(environment.logLines().filter(QStringLiteral("did not hold the screen saver off")).size(), 1);
}
