// Every style name the application's screens apply is defined by the application's sheet: an unknown
// name does nothing at run time, so a misspelt one would otherwise pass unnoticed. A screen that
// styles itself is added to the table below when it lands.
#include "ViewTestSupport.h"
#include "app/tools/HeartrateStyleSheet.h"
#include "app/views/crosspromo/CrosspromoViewController.h"
#include "app/views/result/HeartRateGraphViewController.h"
#include "app/views/tour/TourViewController.h"
#include "platform/camera/SyntheticCaptureDevice.h"
#include "platform/ui/View.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <memory>

namespace {

// The application's sheet, noting every style name applied through it.
class RecordingStyleSheet : public HeartrateStyleSheet {
public:
    using HeartrateStyleSheet::HeartrateStyleSheet;
    void styleElementWithSingleStyle(QObject *element, const QString &style) override
    {
        applied.insert(style);
        HeartrateStyleSheet::styleElementWithSingleStyle(element, style);
    }
    QSet<QString> applied;
};

template <typename Screen>
std::function<void()> loaded(std::function<void(Screen &)> configure = {})
{
    return [configure] {
        Screen screen;
        if (configure)
            configure(screen);
        screen.view()->setFrame(QRect(0, 0, 320, 568));
        screen.view()->layoutIfNeeded();
    };
}

} // namespace

TEST(StyleNames, EveryNameAScreenAppliesIsDefinedByTheApplicationsSheet)
{
    TestEnvironment environment;
    AnimationClock clock;
    CaptureDevice::setProvider([] {
        return std::vector<std::shared_ptr<CaptureDevice>>{
            std::make_shared<SyntheticCaptureDevice>([](int, VideoFrame &) { return false; })};
    });
    const std::shared_ptr<KDStyleSheet> previous = KDStyleSheet::globalStyleSheet();
    auto sheet = std::make_shared<RecordingStyleSheet>(HeartrateStyleSheet::kSheetName);
    KDStyleSheet::setGlobalStyleSheet(sheet);

    const struct {
        const char *screen;
        std::function<void()> load;
    } screens[] = {
        {"CrosspromoViewController", loaded<CrosspromoViewController>()},
        {"CrosspromoViewController", loaded<CrosspromoViewController>([](CrosspromoViewController &s) { s.setFromTabBar(true); })},
        {"TourViewController", loaded<TourViewController>()},
        {"TourViewController", loaded<TourViewController>([](TourViewController &s) { s.setShouldShowFirstPageOnly(true); })},
        {"HeartRateGraphViewController", loaded<HeartRateGraphViewController>()},
    };
    for (const auto &screen : screens) {
        sheet->applied.clear();
        screen.load();
        // The screen's own style is applied, so the names really were collected.
        EXPECT_TRUE(sheet->applied.contains(QString::fromLatin1(screen.screen))) << screen.screen;
        for (const QString &name : std::as_const(sheet->applied))
            EXPECT_TRUE(sheet->stylesDict().contains(name)) << screen.screen << " applies \"" << name.toStdString()
                                                            << "\", which the application's sheet does not define";
    }

    KDStyleSheet::setGlobalStyleSheet(previous);
    CaptureDevice::setProvider(nullptr);
}
