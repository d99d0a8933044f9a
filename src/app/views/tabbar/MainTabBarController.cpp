/*
 * Sets up the main tab bar: pictures and localized titles for each tab, and a raised centre button
 * whose selected state follows the measure tab. Both selection setters are overridden to resync
 * the button after the base class changes tabs. loadView selects the measure tab before the base
 * builds the view; viewDidLoad styles the bar and tabs and then creates the button. Every layout
 * pass re-centres the button on the bar and brings it to the front.
 */
#include "app/views/tabbar/MainTabBarController.h"

#include "common/KDLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

#include <cmath>

const QString MainTabBarController::kStoryboardIdentifier = QStringLiteral("MainTabBarController");
const QString MainTabBarController::kBackgroundImageName = QStringLiteral("tabbar");
const QString MainTabBarController::kHistoryActiveImageName = QStringLiteral("history_active");
const QString MainTabBarController::kHistoryInactiveImageName = QStringLiteral("history_inactive");
const QString MainTabBarController::kMeasureLiteActiveImageName = QStringLiteral("measurelite_active");
const QString MainTabBarController::kMeasureLiteInactiveImageName = QStringLiteral("measurelite_inactive");
const QString MainTabBarController::kSettingsActiveImageName = QStringLiteral("settings_active");
const QString MainTabBarController::kSettingsInactiveImageName = QStringLiteral("settings_inactive");
const QString MainTabBarController::kMeasureButtonImageName = QStringLiteral("measure_inactive");
const QString MainTabBarController::kMeasureButtonSelectedImageName = QStringLiteral("measure_active");

namespace {
// Holds references to the static picture names, which outlive the local array, plus the title key
// and its translator comment.
struct TabLook {
    int index;
    const QString &activeImage;
    const QString &inactiveImage;
    QString title;
    QString comment;
};
}

MainTabBarController::MainTabBarController(QObject *parent)
    : TabBarController(parent)
{
}

void MainTabBarController::loadView()
{
    // The measure tab is chosen before the bar builds its view, which builds the selected tab's
    // screen: the history's is built when it is first shown, not at launch.
    setSelectedIndex(getMeasureViewControllerIndex());
    TabBarController::loadView();
}

void MainTabBarController::viewDidLoad()
{
    TabBarController::viewDidLoad();
    tabBar()->setShowsSelectionIndicator(false);
    // The centre button does not exist yet here, so this call's button update does nothing; the
    // updateMeasurementButton call after the button is added syncs it.
    setSelectedIndex(getMeasureViewControllerIndex());
    tabBar()->setBackgroundImage(Image::named(kBackgroundImageName));

    const KDLocalization &localization = KDLocalization::sharedLocalization();
    const TabLook looks[] = {
        {getHistoryViewControllerIndex(), kHistoryActiveImageName, kHistoryInactiveImageName, QStringLiteral("History"),
         QStringLiteral("History tab title")},
        {getMeasureViewControllerIndex(), kMeasureLiteActiveImageName, kMeasureLiteInactiveImageName,
         QStringLiteral("Measure"), QStringLiteral("Measure tab title")},
        {getSettingsViewControllerIndex(), kSettingsActiveImageName, kSettingsInactiveImageName,
         QStringLiteral("Settings"), QStringLiteral("Settings tab title")},
    };
    const QList<ViewController *> tabs = viewControllers();
    for (const TabLook &look : looks) {
        // Tabs missing from the storyboard are skipped rather than indexed past the list.
        if (look.index >= tabs.size())
            continue;
        TabBarItem *item = tabs[look.index]->tabBarItem();
        item->setFinishedSelectedImage(Image::named(look.activeImage), Image::named(look.inactiveImage));
        // The English title serves as the localization key, with the comment passed alongside.
        item->setTitle(localization.localizedStringWithKey(look.title, look.comment));
    }

    addCenterButtonWithImage(Image::named(kMeasureButtonImageName), Image::named(kMeasureButtonSelectedImageName));
    updateMeasurementButton();
}

void MainTabBarController::addCenterButtonWithImage(const Image &image, const Image &highlightImage)
{
    // Replacing deletes the old button so only one exists; the QPointer is null if the button is
    // already gone.
    if (m_measurementButton)
        delete m_measurementButton.data();
    // Created without a parent; addSubview below hands it to the controller's view.
    auto *button = new Button(nullptr, Button::Custom);
    button->setObjectName(QStringLiteral("MainTabBarController.measurementButton"));
    button->setAutoresizingMask(View::FlexibleMargins);
    button->resize(image.size().toSize());
    button->setBackgroundImage(image, Button::Normal);
    button->setBackgroundImage(highlightImage, Button::Selected);
    // The selected picture also covers selected-and-pressed, so tapping the already selected
    // button keeps its look.
    button->setBackgroundImage(highlightImage, Button::Selected | Button::Highlighted);
    button->setAdjustsImageWhenHighlighted(false);
    button->addAction([this] { onMeasurementButton(); });
    m_measurementButton = button;
    view()->addSubview(button);
    placeMeasurementButton();
}

void MainTabBarController::placeMeasurementButton()
{
    if (!m_measurementButton || !isViewLoaded())
        return;
    const QRectF bar = tabBar()->frame();
    const QSizeF size = m_measurementButton->size();
    // Example: a 49-point bar spanning y 519–568 and a 60-point button give a difference of 11;
    // the centre moves from 543.5 to floor(538) = 538, so the button spans 508–568 and shares the
    // bar's bottom edge. A button no taller than the bar is simply centred.
    const double heightDifference = size.height() - bar.height();
    QPointF center = bar.center();
    if (heightDifference >= 0)
        center.setY(std::floor(center.y() - heightDifference / 2));
    m_measurementButton->setFrame(QRect(int(std::lround(center.x() - size.width() / 2)),
                                        int(std::lround(center.y() - size.height() / 2)), int(size.width()),
                                        int(size.height())));
    // Keeps the button above the bar, which the base layout may place over it.
    view()->bringSubviewToFront(m_measurementButton);
}

void MainTabBarController::viewDidLayoutSubviews()
{
    TabBarController::viewDidLayoutSubviews();
    // Every size keeps the rule, not only the first (the margins alone would drift on a new height).
    placeMeasurementButton();
}

void MainTabBarController::onMeasurementButton()
{
    // This runs before the switch; the setSelectedIndex override updates the button again
    // afterwards, so its final state follows the new tab.
    updateMeasurementButton();
    setSelectedIndex(getMeasureViewControllerIndex());
}

void MainTabBarController::updateMeasurementButton()
{
    if (m_measurementButton)
        m_measurementButton->setSelected(selectedIndex() == getMeasureViewControllerIndex());
}

void MainTabBarController::setSelectedIndex(int index)
{
    // The base class switches first so selectedIndex() already reports the new tab when the button
    // is updated.
    TabBarController::setSelectedIndex(index);
    updateMeasurementButton();
}

void MainTabBarController::setSelectedViewController(ViewController *controller)
{
    TabBarController::setSelectedViewController(controller);
    updateMeasurementButton();
}
