#pragma once
// The world of an ad-view test: a store (for users), the bundle's settings, a device profile whose
// locale and screen the test picks, scripted networks installed as the current ones, recorded
// events and a fake URL opener.
#include "ScriptedAdNetwork.h"
#include "app/ViewTestSupport.h"
#include "app/ads/AdNetworks.h"
#include "database/StoreTestFixture.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/ViewController.h"

class AdViewTest : public StoreTest {
protected:
    AdViewTest()
    {
        AdNetworks::setCurrent({richMedia, banner, mediation});
        RecordedEvents::shared().clear();
    }
    ~AdViewTest() override
    {
        AdNetworks::setCurrent(AdNetworks::stubs());
        DeviceProfile::setCurrent(m_profile);
    }

    void setDevice(const QString &localeName, int screenHeight = 568)
    {
        DeviceProfile profile = m_profile;
        profile.locale = QLocale(localeName);
        profile.screenSizePoints = QSize(320, screenHeight);
        DeviceProfile::setCurrent(profile);
    }

    // Runs the main queue and the deletions it scheduled (a failed banner goes with deleteLater).
    static void settle()
    {
        drainMainQueue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The networks that placed an ad, in order.
    QStringList placed() const { return log->filter(QStringLiteral(" made")).replaceInStrings(QStringLiteral(" made"), QString()); }

    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    std::shared_ptr<ScriptedAdNetwork> richMedia = std::make_shared<ScriptedAdNetwork>(QStringLiteral("richMedia"), log);
    std::shared_ptr<ScriptedAdNetwork> banner = std::make_shared<ScriptedAdNetwork>(QStringLiteral("banner"), log);
    std::shared_ptr<ScriptedAdNetwork> mediation = std::make_shared<ScriptedAdNetwork>(QStringLiteral("mediation"), log);
    ScopedURLOpener urls;
    DeviceProfile m_profile = DeviceProfile::current();
};
