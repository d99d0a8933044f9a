// Every style name the application's screens apply is defined by the application's sheet: an unknown
// name does nothing at run time, so a misspelt one would otherwise pass unnoticed. A screen that
// styles itself is added to the table below when it lands.
#include "ViewTestSupport.h"
#include "app/MainStoryboard.h"
#include "app/detail/MeasureDetailViewController.h"
#include "app/detail/MeasurementDetailShareViewController.h"
#include "app/history/HeartRateMeasurementCell.h"
#include "app/history/HeartRateMeasurementSectionHeader.h"
#include "app/history/HistoryGraphViewController.h"
#include "app/history/HistoryViewController.h"
#include "app/history/MeasurementTypeFilterViewController.h"
#include "app/measure/MeasureViewController.h"
#include "app/tools/HeartrateStyleSheet.h"
#include "app/views/PlaceholderViewController.h"
#include "app/views/crosspromo/CrosspromoViewController.h"
#include "app/views/settings/RemindMeSwitchCell.h"
#include "app/views/settings/RemindMeViewController.h"
#include "app/views/settings/SettingsTableCell.h"
#include "app/views/settings/SettingsViewController.h"
#include "app/views/startup/StartUpLoadingViewController.h"
#include "app/views/result/HeartRateGraphViewController.h"
#include "app/views/tour/TourViewController.h"
#include "platform/camera/SyntheticCaptureDevice.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "database/StoreTestFixture.h"
#include "profile/detail/BadgeDetailViewController.h"
#include "profile/login/KDForgotPasswordViewController.h"
#include "profile/login/KDLoginModuleViewController.h"
#include "profile/login/KDLoginStartViewController.h"
#include "profile/login/KDLoginViewController.h"
#include "profile/login/TermsOfServiceViewController.h"
#include "profile/me/KDMeViewController.h"
#include "profile/register/KDRegisterEmailViewController.h"
#include "profile/register/KDRegisterHeightViewController.h"
#include "profile/register/KDRegisterNameViewController.h"
#include "profile/register/KDRegisterUserCalcViewController.h"
#include "profile/register/KDRegisterUserInfoViewController.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <memory>

namespace {

// The application's sheet, noting every style name applied through it.
class RecordingStyleSheet : public HeartrateStyleSheet {
public:
    using HeartrateStyleSheet::HeartrateStyleSheet;
    // Every single style applied through the sheet passes here; the name is noted first, then the
    // base class still styles the element.
    void styleElementWithSingleStyle(QObject *element, const QString &style) override
    {
        applied.insert(style);
        HeartrateStyleSheet::styleElementWithSingleStyle(element, style);
    }
    // A set, so a name applied several times is checked once.
    QSet<QString> applied;
};

// The default maker: a screen built with its default constructor.
template <typename Screen>
Screen *plain()
{
    return new Screen;
}

// Makes the screen, lets `configure` set it up, and loads and lays out its view.
template <typename Screen>
std::function<void()> loaded(std::function<Screen *()> make = plain<Screen>, std::function<void(Screen &)> configure = {})
{
    // The screen is built only when the returned function runs, so filling the table below creates
    // no screens; the unique_ptr deletes each one at the end of its load.
    return [make, configure] {
        const std::unique_ptr<Screen> screen(make());
        ASSERT_NE(screen, nullptr);
        if (configure)
            configure(*screen);
        // A 320 × 568 frame is set before layout, so styling done during layout also runs.
        screen->view()->setFrame(QRect(0, 0, 320, 568));
        screen->view()->layoutIfNeeded();
    };
}

// A login or registration screen for `user` (a step of the registration as the login flow makes it).
template <typename Screen, typename... Args>
std::function<Screen *()> forUser(const KDDatabaseUser::Ptr &user, Args... args)
{
    // The user and the extra arguments are copied into the function, so each call builds a new
    // screen for the same user.
    return [user, args...] { return new Screen(user, args...); };
}

// A screen of the application's storyboard, as its presenters make it.
template <typename Screen>
Screen *fromStoryboard(const QString &identifier)
{
    // Null when the identifier gives a screen of another class, which loaded() then reports.
    return qobject_cast<Screen *>(
        Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateViewControllerWithIdentifier(identifier));
}

} // namespace

// The login and registration screens need a store for their user.
using StyleNames = StoreTest;

TEST_F(StyleNames, EveryNameAScreenAppliesIsDefinedByTheApplicationsSheet)
{
    const KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    ASSERT_NE(user, nullptr);
    // The start type handed to every registration screen.
    constexpr int start = KDLoginModuleViewController::TypeStart;
    AnimationClock clock;
    // The camera provider supplies one synthetic device whose frame callback returns false.
    CaptureDevice::setProvider([] {
        return std::vector<std::shared_ptr<CaptureDevice>>{
            std::make_shared<SyntheticCaptureDevice>([](int, VideoFrame &) { return false; })};
    });
    // The current sheet is kept and put back at the end.
    const std::shared_ptr<KDStyleSheet> previous = KDStyleSheet::globalStyleSheet();
    // The recording sheet takes the application's sheet name, so it defines the same styles while
    // noting each one applied.
    auto sheet = std::make_shared<RecordingStyleSheet>(HeartrateStyleSheet::kSheetName);
    KDStyleSheet::setGlobalStyleSheet(sheet);
    // The registry is reset and the main storyboard registered again, so storyboard screens are
    // built while the recording sheet is global.
    Storyboard::resetRegistry();
    MainStoryboard::registerStoryboard();

    // Each load applies `proof` (the screen's own style, or an outlet's for a cell that styles only
    // its outlets), so the names really were collected.
    const struct {
        // A name each load must apply, proving the names were collected through the recording
        // sheet.
        const char *proof;
        std::function<void()> load;
    } screens[] = {
        {"CrosspromoViewController", loaded<CrosspromoViewController>()},
        {"CrosspromoViewController",
         loaded<CrosspromoViewController>(plain<CrosspromoViewController>, [](CrosspromoViewController &s) { s.setFromTabBar(true); })},
        {"TourViewController", loaded<TourViewController>()},
        {"TourViewController",
         loaded<TourViewController>(plain<TourViewController>, [](TourViewController &s) { s.setShouldShowFirstPageOnly(true); })},
        {"HeartRateGraphViewController", loaded<HeartRateGraphViewController>()},
        {"MeasurementDetailShareViewController", loaded<MeasurementDetailShareViewController>()},
        {"MeasureDetailViewController", loaded<MeasureDetailViewController>([] {
             return fromStoryboard<MeasureDetailViewController>(MeasureDetailViewController::kStoryboardIdentifier);
         })},
        {"MeasureDetailViewController", loaded<MeasureDetailViewController>(
                                            [] {
                                                return fromStoryboard<MeasureDetailViewController>(
                                                    MeasureDetailViewController::kStoryboardIdentifier);
                                            },
                                            [](MeasureDetailViewController &s) { s.setEditable(true); })},
        {"PlaceholderViewController",
         loaded<PlaceholderViewController>([] { return new PlaceholderViewController(QStringLiteral("History")); })},
        {"HeartRateMeasurementCell", [] { HeartRateMeasurementCell cell(QRect(0, 0, 320, 90)); }},
        {"HistoryViewController", loaded<HistoryViewController>()},
        {"HistoryGraphViewController", loaded<HistoryGraphViewController>()},
        {"MeasurementTypeFilterViewController", loaded<MeasurementTypeFilterViewController>([] {
             // The filter screen is given a horizontal flow layout.
             CollectionViewFlowLayout layout;
             layout.scrollDirection = CollectionViewFlowLayout::ScrollDirection::Horizontal;
             return new MeasurementTypeFilterViewController(layout);
         })},
        {"HeartRateMeasurementSectionHeader", [] { HeartRateMeasurementSectionHeader header; }},
        {"MeasureViewController", loaded<MeasureViewController>()},
        {"StartUpLoadingViewController", loaded<StartUpLoadingViewController>()},
        {"SettingsViewController", loaded<SettingsViewController>()},
        {"RemindMeViewController", loaded<RemindMeViewController>()},
        {"SettingsTableCell.settingLabel", [] { SettingsTableCell cell; }},
        {"RemindMeSwitchCell.remindLabel", [] { RemindMeSwitchCell cell; }},
        {"KDMeViewController", loaded<KDMeViewController>()},
        {"BadgeDetailViewController", loaded<BadgeDetailViewController>()},
        {"KDLoginModuleViewController", loaded<KDLoginModuleViewController>()},
        {"KDLoginStartViewController", loaded<KDLoginStartViewController>(forUser<KDLoginStartViewController>(user))},
        {"KDLoginViewController", loaded<KDLoginViewController>(forUser<KDLoginViewController>(user))},
        {"KDForgotPasswordViewController", loaded<KDForgotPasswordViewController>()},
        {"TermsOfServiewViewController", loaded<TermsOfServiceViewController>()},
        {"KDRegisterEmailViewController", loaded<KDRegisterEmailViewController>(forUser<KDRegisterEmailViewController>(user, start))},
        {"KDRegisterNameViewController", loaded<KDRegisterNameViewController>(forUser<KDRegisterNameViewController>(user, start))},
        {"KDRegisterUserInfoViewController",
         loaded<KDRegisterUserInfoViewController>(forUser<KDRegisterUserInfoViewController>(user, start))},
        {"KDRegisterUserCalcViewController",
         loaded<KDRegisterUserCalcViewController>(forUser<KDRegisterUserCalcViewController>(user, start))},
        {"KDRegisterHeightViewController", loaded<KDRegisterHeightViewController>(forUser<KDRegisterHeightViewController>(user, start))},
    };
    for (const auto &screen : screens) {
        // Cleared for each entry, so each check sees only the names of that screen.
        sheet->applied.clear();
        screen.load();
        // Fails when the proof name is missing, because the screen's names were then not seen.
        EXPECT_TRUE(sheet->applied.contains(QString::fromLatin1(screen.proof))) << screen.proof;
        // Each applied name must be one the sheet defines.
        for (const QString &name : std::as_const(sheet->applied))
            EXPECT_TRUE(sheet->stylesDict().contains(name)) << screen.proof << " applies \"" << name.toStdString()
                                                            << "\", which the application's sheet does not define";
    }

    // Drops the storyboard registry and restores the previous sheet and camera provider.
    Storyboard::resetRegistry();
    KDStyleSheet::setGlobalStyleSheet(previous);
    CaptureDevice::setProvider(nullptr);
}
