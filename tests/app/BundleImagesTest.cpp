// The images the application's screens name: each exists in the bundle at 1x and 2x, and each is
// the rendering of its vector drawing in resources/images/source/<name>.svg. Run with
// KD_RENDER_BUNDLE_IMAGES=1 to (re)write the PNG files from the drawings.
#include "app/ads/KDAdView.h"
#include "app/detail/MeasureDetailViewController.h"
#include "app/detail/MeasurementDetailShareViewController.h"
#include "app/detail/MeasurementNoteTextField.h"
#include "app/measure/MeasureViewController.h"
#include "app/history/BenchmarkBarView.h"
#include "app/history/HistoryGraphViewController.h"
#include "app/history/HistoryViewController.h"
#include "app/history/MeasurementTypeFilterCell.h"
#include "app/history/MeasurementTypeFilterViewController.h"
#include "app/views/crosspromo/CrosspromoViewController.h"
#include "app/views/settings/RemindMeSwitchCell.h"
#include "app/views/settings/RemindMeViewController.h"
#include "app/views/settings/SettingsTableCell.h"
#include "app/views/settings/SettingsTableViewController.h"
#include "app/views/settings/SettingsViewController.h"
#include "app/views/result/HeartRateGraphViewController.h"
#include "app/views/startup/StartUpLoadingViewController.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "app/views/tour/TourViewController.h"
#include "platform/Bundle.h"
#include "platform/Format.h"
#include "support/BundleImageCheck.h"

#include <gtest/gtest.h>

#include <QSvgRenderer>

namespace {
QStringList namedImages()
{
    using Detail = MeasureDetailViewController;
    using Share = MeasurementDetailShareViewController;
    QStringList names{HeartRateGraphViewController::kZoneBarImageName, HeartRateGraphViewController::kPersonalRangeImageName,
                      TourViewController::kMeasureImageName,           TourViewController::kHistoryImageName,
                      TourViewController::kRestingImageName,           CrosspromoViewController::kDownloadButtonImageName,
                      MainTabBarController::kBackgroundImageName,      MainTabBarController::kHistoryActiveImageName,
                      MainTabBarController::kHistoryInactiveImageName, MainTabBarController::kMeasureLiteActiveImageName,
                      MainTabBarController::kMeasureLiteInactiveImageName, MainTabBarController::kSettingsActiveImageName,
                      MainTabBarController::kSettingsInactiveImageName, MainTabBarController::kMeasureButtonImageName,
                      MainTabBarController::kMeasureButtonSelectedImageName, KDAdView::kHouseAdImageName};
    // The measurement detail screen (the card shows the same type icons) and its share bar.
    names << Detail::typeNormalImages() << Detail::typeSelectedImages() << Detail::feelingNormalImages()
          << Detail::feelingSelectedImages() << MeasurementNoteTextField::kBackgroundImageName << Share::kPreviewImageName;
    for (const QString &button : {Share::kFacebookImageName, Share::kTwitterImageName, Share::kMailImageName, Share::kGooglePlusImageName})
        names << button << button + QStringLiteral("_selected");
    // The settings tab and the reminder screen.
    names << SettingsTableViewController::kReminderIconName << SettingsTableViewController::kInviteIconName
          << SettingsTableViewController::kFacebookIconName << SettingsTableViewController::kRateIconName
          << SettingsTableViewController::kShopIconName << SettingsTableViewController::kTourIconName
          << SettingsTableCell::kDisclosureImageName << SettingsTableCell::kLeftShadowImageName
          << SettingsTableCell::kRightShadowImageName << SettingsTableCell::kTopImageName << SettingsTableCell::kBottomImageName
          << RemindMeSwitchCell::kOuterImageName << RemindMeViewController::kBackgroundImageName
          << SettingsViewController::kLoginButtonImageName << SettingsViewController::kLoginButtonPressedImageName
          << SettingsViewController::kLogoutButtonImageName << SettingsViewController::kLogoutButtonPressedImageName;
    // The measure screen's heart and the bar's emblem.
    names << MeasureViewController::kHeartImageName << MeasureViewController::kGreyHeartImageName
          << MeasureViewController::kLogoImageName;
    // The start-up screen and the navigation bars.
    names << StartUpLoadingViewController::kTallSplashImageName << StartUpLoadingViewController::kShortSplashImageName
          << StartUpLoadingViewController::kLogoImageName << QStringLiteral("navbar_bg");
    // The history: its placeholder for each type and button, its chart, the filter strip, and the
    // red navigation-bar button of the application's sheet that its filter button wears.
    for (int type = 0; type <= 5; ++type)
        names << Format::formatOr(HistoryViewController::kNoMeasurementImageFormat, {type}, QString());
    for (int type = 1; type <= 5; ++type)
        names << Format::formatOr(MeasurementTypeFilterCell::kSelectedIconFormat, {type}, QString());
    names << HistoryViewController::kMeasureButtonImageName << HistoryViewController::kMeasureButtonPressedImageName
          << HistoryGraphViewController::kBackgroundImageName << HistoryGraphViewController::kAverageLineImageName
          << BenchmarkBarView::kShadowImageName << MeasurementTypeFilterViewController::kLinesImageName
          << MeasurementTypeFilterCell::kSelectedBackgroundImageName << QStringLiteral("navbar_button_red.png")
          << QStringLiteral("navbar_button_red_pressed.png");
    // The bar buttons' and back buttons' graphite the launch gives every navigation bar.
    names << QStringLiteral("navbar_button_black.png") << QStringLiteral("navbar_back_button_black.png");
    return names;
}

QString baseName(const QString &name)
{
    return name.endsWith(QStringLiteral(".png")) ? name.chopped(4) : name;
}
}

TEST(BundleImages, EveryNamedImageIsRenderedFromItsDrawingAtBothScales)
{
    expectImagesRenderedFromDrawings(QStringLiteral(KD_SOURCE_BUNDLE_DIR "/images"), namedImages());
    for (const QString &name : namedImages()) {
        const QString base = baseName(name);
        QSvgRenderer drawing(QStringLiteral(KD_SOURCE_BUNDLE_DIR "/images/source/") + base + QStringLiteral(".svg"));
        // The bundle finds both and marks the 2x one.
        EXPECT_EQ(Bundle::main().image(name, 1.0).size(), drawing.defaultSize()) << base.toStdString();
        const QImage retina = Bundle::main().image(name, 2.0);
        EXPECT_EQ(retina.size(), drawing.defaultSize() * 2) << base.toStdString();
        EXPECT_DOUBLE_EQ(retina.devicePixelRatio(), 2.0);
    }
}

TEST(BundleImages, PrefetchedPicturesAreThoseLoadedOnTheMainThread)
{
    // An opaque picture, one with transparency, and a name the bundle lacks.
    for (const QString &name : {StartUpLoadingViewController::kTallSplashImageName, QStringLiteral("navbar_button_red"),
                               QStringLiteral("no_such_picture")}) {
        SCOPED_TRACE(name.toStdString());
        Image::clearCache();
        const Image loaded = Image::named(name);
        Image::clearCache();
        Image::prefetch({name});
        const Image prefetched = Image::named(name);
        ASSERT_EQ(prefetched.isNull(), loaded.isNull());
        if (loaded.isNull())
            continue;
        EXPECT_EQ(prefetched.size(), loaded.size());
        EXPECT_DOUBLE_EQ(prefetched.pixmap().devicePixelRatio(), loaded.pixmap().devicePixelRatio());
        EXPECT_EQ(prefetched.pixmap().hasAlphaChannel(), loaded.pixmap().hasAlphaChannel());
        EXPECT_EQ(prefetched.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                  loaded.pixmap().toImage().convertToFormat(QImage::Format_ARGB32));
    }
    Image::clearCache();
}
