#pragma once
// The application's three-tab bar: history (index 0), measure (1) and settings (2), with a raised
// centre button for measuring that is selected exactly when the measure tab is, whatever selected
// it (a tap on the button or a tab, or code). The bar draws no selection plate: each tab shows its
// own active and inactive pictures. It starts on the measure tab, and a tab's screen is built when
// the tab is first shown.
//
// The centre button is as large as its picture and sits on the bar's centre; a picture taller than
// the bar sticks out above it by the difference (the bar's bottom edge stays its bottom edge).
//
// Made by the main storyboard; other screens find the tabs by the class's index operations. Main
// thread only. The controller's view owns the button.
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TabBarController.h"

#include <QPointer>

class MainTabBarController : public TabBarController {
    Q_OBJECT
public:
    static const QString kStoryboardIdentifier;           // "MainTabBarController"
    static const QString kBackgroundImageName;            // "tabbar"
    static const QString kHistoryActiveImageName;         // "history_active"
    static const QString kHistoryInactiveImageName;       // "history_inactive"
    static const QString kMeasureLiteActiveImageName;     // "measurelite_active"
    static const QString kMeasureLiteInactiveImageName;   // "measurelite_inactive"
    static const QString kSettingsActiveImageName;        // "settings_active"
    static const QString kSettingsInactiveImageName;      // "settings_inactive"
    static const QString kMeasureButtonImageName;         // "measure_inactive"
    static const QString kMeasureButtonSelectedImageName; // "measure_active"

    static int getHistoryViewControllerIndex() { return 0; }
    static int getMeasureViewControllerIndex() { return 1; }
    static int getSettingsViewControllerIndex() { return 2; }

    explicit MainTabBarController(QObject *parent = nullptr);

    Button *measurementButton() const { return m_measurementButton; }

    // The centre button's action: selects the measure tab.
    void onMeasurementButton();
    void updateMeasurementButton();
    // Replaces the centre button: `image` normally, `highlightImage` while selected.
    void addCenterButtonWithImage(const Image &image, const Image &highlightImage);

    void setSelectedIndex(int index) override;
    void setSelectedViewController(ViewController *controller) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void placeMeasurementButton();

    QPointer<Button> m_measurementButton;
};
