/*
 * Runs the history tab: a navigation bar with a filter button, a chart area into which the chart
 * screen is embedded by segue, a table fed by a MeasurementDataSource, and a placeholder shown in
 * the table's place when it is empty. m_selectedType is the shared state. The filter strip changes
 * it, reloadDataSource rebuilds the list for it, and drawChartFromList hands the chart the list's
 * newest ten, which replaces any fetch the chart has queued. Saves announced by notification, and
 * results of the server sync, reload both the list and the chart. The strip slides in over the
 * chart area from the right while the chart slides out to the left.
 */
#include "app/history/HistoryViewController.h"

#include "app/detail/MeasureDetailViewController.h"
#include "app/history/HistoryGraphViewController.h"
#include "app/history/MeasurementTypeFilterViewController.h"
#include "app/tools/HeartrateStyleSheet.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "common/NotificationHelpers.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/heartrate/KDNetworkEngineHeartRateSync.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "stylesheet/KDStyleSheet.h"

#include <algorithm>
#include <utility>

const QString HistoryViewController::kStoryboardIdentifier = QStringLiteral("HistoryViewController");
const QString HistoryViewController::kGraphSegueIdentifier = QStringLiteral("InitHistoryGraphSegue");
const QString HistoryViewController::kMeasureDetailSegueIdentifier = QStringLiteral("InitMeasureDetailSegue");
const QString HistoryViewController::kContainerViewName = QStringLiteral("containerView");
const QString HistoryViewController::kOpenedEvent = QStringLiteral("History.Opened");
const QString HistoryViewController::kFilterChangedEvent = QStringLiteral("History.Filter.Changed");
const QString HistoryViewController::kNoMeasurementImageFormat = QStringLiteral("icn_nomeasurement_%i");
const QString HistoryViewController::kMeasureButtonImageName = QStringLiteral("btn_red");
const QString HistoryViewController::kMeasureButtonPressedImageName = QStringLiteral("btn_red_pressed");

namespace {
constexpr int kPlaceholderImageGap = 18;  // between the placeholder's picture and its button
constexpr QSize kMeasureButtonSize{220, 50};

QString upperCased(const QString &text)
{
    return DeviceProfile::current().locale.toUpper(text);
}
}

QString HistoryViewController::filterEventName(int type)
{
    // Indexed by type, 0 to 5; any other type gets an empty name from QStringList::value.
    static const QStringList names{QStringLiteral("All"),         QStringLiteral("Custom"),      QStringLiteral("Rest"),
                                   QStringLiteral("Before Sport"), QStringLiteral("After Sport"), QStringLiteral("MAX")};
    return names.value(type);
}

void HistoryViewController::registerScenes(Storyboard &storyboard)
{
    storyboard.addScene(kStoryboardIdentifier, [](Storyboard &) { return new HistoryViewController(); });
    storyboard.addScene(HistoryGraphViewController::kStoryboardIdentifier, [](Storyboard &) { return new HistoryGraphViewController(); });
    // The embed target is found by name, which is why loadView names the container
    // kContainerViewName.
    storyboard.addSegue(kStoryboardIdentifier, kGraphSegueIdentifier, HistoryGraphViewController::kStoryboardIdentifier,
                        Storyboard::SegueKind::Embed, kContainerViewName);
    storyboard.addSegue(kStoryboardIdentifier, kMeasureDetailSegueIdentifier, MeasureDetailViewController::kStoryboardIdentifier,
                        Storyboard::SegueKind::Modal);
}

HistoryViewController::HistoryViewController(QObject *parent) : ViewController(parent)
{
    // Watched from the start, not from when the view is built (the tab may not have been shown
    // yet): a save elsewhere is synchronised all the same.
    m_didSaveObserver = NotificationCenter::defaultCenter().addObserver(
        MeasureDetailViewControllerDidSaveMeasurement, nullptr, [this, guard = QPointer<HistoryViewController>(this)](const Notification &notification) {
            // Notifications posted on the main thread are handled at once. Others hop to the main
            // queue and are dropped if the screen is gone by then.
            if (MainQueue::isMain()) {
                notifyDidSaveMeasurement(notification);
                return;
            }
            MainQueue::async([guard, notification] {
                if (guard)
                    guard->notifyDidSaveMeasurement(notification);
            });
        });
}

HistoryViewController::~HistoryViewController()
{
    // The observer goes first, so no save can reach a screen being destroyed. The table then drops
    // its pointers to this screen and to the data source destroyed with it.
    m_didSaveObserver.reset();
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

// ---- View ----

void HistoryViewController::loadView()
{
    // The scene: the navigation bar, the chart area (the embedded chart fills it), the table and the
    // placeholder in the table's place.
    auto *root = new View();
    m_navigationBar = new NavigationBar(root);
    m_titleNavigationItem = new NavigationItem();
    // Owned by the screen through its QObject parent, since the bar holds the item but is not its
    // parent.
    m_titleNavigationItem->setParent(this);
    // The action is bound to the screen's lifetime, like the measure button's below.
    m_filterBarButton = new BarButtonItem(QString(), BarButtonItem::Bordered, bindToLifetime(this, [this] { onFilterButtonPressed(); }));
    m_titleNavigationItem->setRightBarButtonItem(m_filterBarButton);
    m_navigationBar->setItems(m_titleNavigationItem, nullptr);
    m_containerView = new View(root);
    m_containerView->setObjectName(kContainerViewName);
    m_tableView = new TableView(root);
    m_tableView->setDelegate(this);
    m_noContentView = new View(root);
    m_noMeasurementForFilterImage = new ImageView(m_noContentView);
    m_noMeasurementForFilterImage->setContentMode(ImageView::Center);
    m_measureNowButton = new Button(m_noContentView, Button::Custom);
    m_measureNowButton->addAction(bindToLifetime(this, [this] { onMeasureButtonPressed(); }));
    m_noContentView->addSubview(m_noMeasurementForFilterImage);
    m_noContentView->addSubview(m_measureNowButton);
    for (QWidget *child : std::initializer_list<QWidget *>{m_containerView, m_tableView, m_noContentView, m_navigationBar})
        root->addSubview(child);
    // Stays hidden until reloadDataSource decides between the list and the placeholder.
    m_noContentView->setHidden(true);
    root->setFrame(QRect(QPoint(0, 0), DeviceProfile::current().screenSizePoints));
    setView(root);
}

void HistoryViewController::applyStyle()
{
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("HistoryViewController");
    sheet->styleElementWithStyles(view(), name);
    const std::pair<QObject *, const char *> outlets[] = {
        {m_navigationBar, "navigationBar"}, {m_containerView, "containerView"},
        {m_tableView, "tableView"},         {m_noContentView, "noContentView"},
        {m_measureNowButton, "measureNowButton"},
    };
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
}

void HistoryViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_selectedType = 0;
    MeasurementDataSource::registerNibsWithTableView(m_tableView);
    auto *footer = new View(QRect(0, 0, 320, kTableFooterHeight), nullptr);
    footer->setBackgroundColor(Qt::transparent);
    m_tableView->setTableFooterView(footer);
    // Styling precedes reloadDataSource, which may lay out the placeholder.
    applyStyle();
    reloadDataSource();
    // Does nothing unless the embed segue has already set m_graphViewController.
    drawChartFromList(0);
    // The caps keep the red image's corners unstretched when it is drawn at 220 by 50.
    const QMarginsF caps(kMeasureButtonCapInset, kMeasureButtonCapInset, kMeasureButtonCapInset, kMeasureButtonCapInset);
    m_measureNowButton->setBackgroundImage(Image::named(kMeasureButtonImageName).resizableImageWithCapInsets(caps), Button::Normal);
    m_measureNowButton->setBackgroundImage(Image::named(kMeasureButtonPressedImageName).resizableImageWithCapInsets(caps),
                                           Button::Highlighted);
    updateFilterButtonLook();
    localizeUI();
}

void HistoryViewController::localizeUI()
{
    const KDLocalization &strings = KDLocalization::sharedLocalization();
    m_measureNowButton->setTitle(upperCased(strings.localizedStringWithKey(QStringLiteral("measure now"), QStringLiteral("measure now - button text"))),
                                 Button::Normal);
    const QString title = strings.localizedStringWithKey(QStringLiteral("History"), QStringLiteral("History as title"));
    tabBarItem()->setTitle(title);
    m_titleNavigationItem->setTitle(title);
    m_filterBarButton->setTitle(strings.localizedStringWithKey(QStringLiteral("Filter"), QStringLiteral("Filter - button text")));
}

void HistoryViewController::viewDidLayoutSubviews()
{
    const QRect bounds = view()->bounds();
    m_navigationBar->setFrame(QRect(0, 0, bounds.width(), NavigationBar::kHeight));
    m_containerView->setFrame(QRect(0, NavigationBar::kHeight, bounds.width(), HistoryGraphViewController::kHeight));
    const int top = NavigationBar::kHeight + HistoryGraphViewController::kHeight;
    // The list takes whatever lies below the navigation bar and the 113-high chart area, never
    // less than 0 high.
    const QRect list(0, top, bounds.width(), std::max(0, bounds.height() - top));
    m_tableView->setFrame(list);
    m_noContentView->setFrame(list);
    // The placeholder's picture and button, together in the middle of the list's place.
    const QSize picture = m_noMeasurementForFilterImage->image().isNull()
                              ? QSize(0, 0)
                              : m_noMeasurementForFilterImage->image().size().toSize();
    const int block = picture.height() + kPlaceholderImageGap + kMeasureButtonSize.height();
    // The picture, the 18-point gap and the 50-high button are centred as one block. With a list
    // 300 high and a 100-high picture, the block is 168 high and starts at 66, so the button sits
    // at 184. On a 320-wide list the button's x is 50.
    const int blockTop = std::max(0, (list.height() - block) / 2);
    m_noMeasurementForFilterImage->setFrame(QRect(0, blockTop, list.width(), picture.height()));
    m_measureNowButton->setFrame(QRect((list.width() - kMeasureButtonSize.width()) / 2,
                                       blockTop + picture.height() + kPlaceholderImageGap, kMeasureButtonSize.width(),
                                       kMeasureButtonSize.height()));
    // The open strip and the chart keep to the chart area.
    if (m_filterViewController && m_filterOpen && !Animator::shared().isAnimating(m_filterViewController->view(), "frame"))
        m_filterViewController->view()->setFrame(m_containerView->bounds());
}

void HistoryViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    KDEventLog::sharedLog().logEvent(kOpenedEvent);
}

void HistoryViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // An open strip is closed when the tab is left, and the button's look is reset with it.
    if (m_filterOpen)
        onFilterButtonPressed();
}

void HistoryViewController::prepareForSegue(StoryboardSegue &segue, QObject *)
{
    if (segue.identifier() == kGraphSegueIdentifier) {
        m_graphViewController = qobject_cast<HistoryGraphViewController *>(segue.destinationViewController());
        // Setting the user queues the chart's own fetch; a later drawChartFromList replaces it.
        if (m_graphViewController)
            m_graphViewController->setCurrentUser(m_currentUser);
    } else if (segue.identifier() == kMeasureDetailSegueIdentifier) {
        if (auto *detail = qobject_cast<MeasureDetailViewController *>(segue.destinationViewController())) {
            detail->setCurrentUser(m_currentUser);
            detail->setMeasurement(m_lastSelectedMeasurement.lock());
            detail->setEditable(false);
            detail->setDelegate(this);
        }
    }
}

// ---- Content ----

void HistoryViewController::setCurrentUser(const KDDatabaseUser::Ptr &user)
{
    m_currentUser = user;
    // The chart queues a fetch for the new user. The direct drawing below clears that fetch once
    // the view is loaded.
    if (m_graphViewController)
        m_graphViewController->setCurrentUser(user);
    // Before the view has loaded there is nothing to show; loading builds the list.
    if (isViewLoaded()) {
        reloadDataSource();
        drawChartFromList(0);
    }
    // Runs even before the view loads; both steps return at once for no user or a local one.
    syncHeartRateMeasurementsForCurrentUser();
}

void HistoryViewController::reloadDataSource()
{
    if (!isViewLoaded())
        return;
    std::unique_ptr<MeasurementDataSource> next =
        MeasurementDataSource::dataSourceOfAllMeasurementsFilteredByType(m_selectedType, m_currentUser, true);
    // The data source reports deletes back to this screen.
    if (next)
        next->setDelegate(this);
    // The table asks the new list (and, through this screen, its heights) from now on; the old
    // list goes once the table no longer holds it.
    const std::unique_ptr<MeasurementDataSource> previous = std::exchange(m_dataSource, std::move(next));
    m_tableView->setDataSource(m_dataSource.get());
    m_tableView->reloadData();
    // A null data source or an empty list shows the placeholder.
    if (m_dataSource && m_dataSource->numberOfMeasurements() != 0)
        hideNoContentView();
    else
        showNoContentViewWithType(m_selectedType);
}

void HistoryViewController::drawChartFromList(double delay)
{
    if (!m_graphViewController)
        return;
    const QList<KDDatabaseHeartRateMeasurement::Ptr> newest =
        m_dataSource ? m_dataSource->newestMeasurements(HistoryGraphViewController::kBarCount) : QList<KDDatabaseHeartRateMeasurement::Ptr>();
    m_graphViewController->setSelectedMeasurementTypeAndMeasurementArray(m_selectedType, newest, delay);
}

void HistoryViewController::showNoContentViewWithType(int type)
{
    // The picture name carries the type, e.g. type 3 gives "icn_nomeasurement_3".
    m_noMeasurementForFilterImage->setImage(Image::named(Format::formatOr(kNoMeasurementImageFormat, {type}, QString())));
    m_tableView->setHidden(true);
    m_noContentView->setHidden(false);
    // Lays out again so the new picture's size re-centres the picture-and-button block.
    viewDidLayoutSubviews();
}

void HistoryViewController::hideNoContentView()
{
    m_noContentView->setHidden(true);
    m_tableView->setHidden(false);
}

void HistoryViewController::notifyDidSaveMeasurement(const Notification &notification)
{
    const auto measurement = NotificationHelpers::userObject(notification).value<KDDatabaseHeartRateMeasurement::Ptr>();
    // A measurement without a type counts as 0.
    const int type = measurement ? measurement->measurementType().value_or(0) : 0;
    // If the saved measurement falls outside the current filter, the filter switches to every type
    // so it shows. A filter of 2 and a save of type 4 give 0; so does a save with no type under
    // any non-zero filter.
    if (m_selectedType != 0 && type != m_selectedType)
        m_selectedType = 0;
    reloadDataSource();
    drawChartFromList(0);
    // Only users known to the server are synchronised.
    if (m_currentUser && !m_currentUser->isLocal())
        syncHeartRateMeasurementsForCurrentUser();
}

// ---- Synchronisation ----

KDNetworkEngine &HistoryViewController::engine() const
{
    // An engine set on the screen wins; otherwise the shared default is used.
    return m_engine ? *m_engine : KDNetworkEngine::defaultEngine();
}

void HistoryViewController::syncHeartRateMeasurementsForCurrentUser()
{
    // Queued one after the other on the server client; neither waits for the other.
    downloadHeartRateMeasurements();
    uploadLocalOnlyHeartRateMeasurements();
}

void HistoryViewController::downloadHeartRateMeasurements()
{
    if (!m_currentUser || m_currentUser->isLocal())
        return;
    // A failed download is ignored; a finished one redraws the list and the chart, but only while
    // the screen lives.
    KDNetworkEngineHeartRateSync::downloadHeartRateMeasurementsOfUser(
        engine(), m_currentUser,
        bindToLifetime(this, [this] {
            // What the server changed shows in the list and in the chart.
            reloadDataSource();
            drawChartFromList(0);
        }),
        [](const KDNError &) {});
}

void HistoryViewController::uploadLocalOnlyHeartRateMeasurements()
{
    if (!m_currentUser || m_currentUser->isLocal())
        return;
    // Both the result and any failure are ignored here.
    KDNetworkEngineHeartRateSync::uploadUnsyncedHeartRateMeasurementsForUser(engine(), m_currentUser, [] {}, [](const KDNError &) {});
}

// ---- Data source ----

void HistoryViewController::dataSourceDidDeleteMeasurement(MeasurementDataSource *, const KDDatabaseHeartRateMeasurement::Ptr &)
{
    // The next download carries the server ids of the softly deleted measurements.
    downloadHeartRateMeasurements();
    // The chart follows every delete (its own fetch no longer sees the deleted one).
    if (m_graphViewController)
        m_graphViewController->setSelectedMeasurementType(m_selectedType);
}

void HistoryViewController::dataSourcDidDeleteAllMeasurementsForSelectedType(MeasurementDataSource *)
{
    // The chart refetches for the selected type, and the placeholder replaces the emptied list.
    if (m_graphViewController)
        m_graphViewController->setSelectedMeasurementType(m_selectedType);
    showNoContentViewWithType(m_selectedType);
}

// ---- Table ----

int HistoryViewController::tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    // Without a data source the delegate's default height applies.
    return m_dataSource ? m_dataSource->tableViewHeightForRowAtIndexPath(tableView, indexPath)
                        : TableViewDelegate::tableViewHeightForRowAtIndexPath(tableView, indexPath);
}

View *HistoryViewController::tableViewViewForHeaderInSection(TableView *tableView, int section)
{
    return m_dataSource ? m_dataSource->tableViewViewForHeaderInSection(tableView, section) : nullptr;
}

int HistoryViewController::tableViewHeightForHeaderInSection(TableView *tableView, int section)
{
    return m_dataSource ? m_dataSource->tableViewHeightForHeaderInSection(tableView, section) : 0;
}

void HistoryViewController::tableViewDidSelectRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    // Row 0 of any section opens nothing.
    if (indexPath.row < 1 || !m_dataSource)
        return;
    const KDDatabaseHeartRateMeasurement::Ptr measurement = m_dataSource->measurementAtIndexPath(indexPath);
    if (!measurement)
        return;
    // Read back through lock() in prepareForSegue, which hands it to the detail screen as
    // read-only.
    m_lastSelectedMeasurement = measurement;
    performSegueWithIdentifier(kMeasureDetailSegueIdentifier, this);
}

void HistoryViewController::measureDetailViewControllerFinishedWithState(MeasureDetailViewController *, int)
{
    // The detail screen was presented modally by the segue, so it is dismissed whatever state it
    // reports.
    dismissViewControllerAnimated(true);
}

// ---- Measure now ----

void HistoryViewController::onMeasureButtonPressed()
{
    TabBarController *tabs = tabBarController();
    if (!tabs)
        return;
    // Switches to the measure tab. If that tab is a navigation stack, it returns to its first
    // screen.
    tabs->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
    if (auto *navigation = qobject_cast<NavigationController *>(tabs->selectedViewController()))
        navigation->popToRootViewControllerAnimated(true);
}

// ---- Filter strip ----

void HistoryViewController::onFilterButtonPressed()
{
    // A strip that is closed but still held in m_filterViewController blocks reopening. In that
    // case the press only refreshes the button.
    if (m_filterOpen)
        closeFilter();
    else if (!m_filterViewController)
        openFilter();
    updateFilterButtonLook();
}

void HistoryViewController::openFilter()
{
    if (!m_graphViewController)
        return;
    CollectionViewFlowLayout layout;
    // A single horizontal row of kFilterItemSize cells with no spacing between them.
    layout.scrollDirection = CollectionViewFlowLayout::ScrollDirection::Horizontal;
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 0;
    layout.itemSize = kFilterItemSize;
    auto *strip = new MeasurementTypeFilterViewController(layout);
    strip->setDelegate(this);
    strip->setSelectedType(m_selectedType);
    // Containment order: the strip is added as a child now and told it has moved only when the
    // slide ends.
    addChildViewController(strip);
    const QRect bounds = m_containerView->bounds();
    View *stripView = strip->view();
    // The strip starts one chart-width to the right. In a 320-wide area it slides from x 320 to 0
    // while the chart moves from 0 to -320.
    stripView->setFrame(bounds.translated(bounds.width(), 0));
    m_containerView->addSubview(stripView);
    m_filterViewController = strip;
    View *chartView = m_graphViewController->view();
    Animator::animate(kFilterAnimationDuration, [&] {
        stripView->setFrame(bounds);
        chartView->setFrame(bounds.translated(-bounds.width(), 0));
    }, bindToLifetime(this, [this, strip = QPointer<MeasurementTypeFilterViewController>(strip)](bool) {
        if (strip)
            strip->didMoveToParentViewController(this);
    }));
    // Set before the slide ends, so viewDidLayoutSubviews keeps the strip in place only when no
    // frame animation is running.
    m_filterOpen = true;
}

void HistoryViewController::closeFilter()
{
    // Cleared first, so the screen counts as closed even when there is no strip or chart to slide.
    m_filterOpen = false;
    QPointer<MeasurementTypeFilterViewController> strip = m_filterViewController;
    if (!strip || !m_graphViewController)
        return;
    const QRect bounds = m_containerView->bounds();
    QPointer<View> stripView = strip->view();
    QPointer<View> chartView = m_graphViewController->view();
    Animator::animate(kFilterAnimationDuration, [&] {
        stripView->setFrame(bounds.translated(bounds.width(), 0));
        chartView->setFrame(bounds);
    }, bindToLifetime(this, [strip](bool) {
        if (!strip)
            return;
        // Undone in the reverse order of openFilter: the view is removed, then the strip is told
        // it is leaving, then it is removed from its parent.
        strip->view()->removeFromSuperview();
        strip->willMoveToParentViewController(nullptr);
        strip->removeFromParentViewController(); // the history adopted it: it goes now
    }));
}

void HistoryViewController::updateFilterButtonLook()
{
    if (!m_filterBarButton)
        return;
    m_filterBarButton->setBackgroundImage(m_filterOpen ? HeartrateStyleSheet::navBarButtonImageRedPressed()
                                                       : HeartrateStyleSheet::navBarButtonImageRed(),
                                          Button::Normal);
}

bool HistoryViewController::measurementTypeFilterViewControllerShouldSelectMeasurementType(MeasurementTypeFilterViewController *, int)
{
    // Every type may be selected.
    return true;
}

void HistoryViewController::measurementTypeFilterViewControllerDidSelectMeasurementType(MeasurementTypeFilterViewController *, int type)
{
    // Choosing the current type again skips the reload, but the chart is still redrawn.
    if (type != m_selectedType) {
        m_selectedType = type;
        reloadDataSource();
    }
    closeFilter();
    // The bars wait kFilterDelay, 0.4 s, before growing, while the strip slides out.
    drawChartFromList(HistoryGraphViewController::kFilterDelay);
    updateFilterButtonLook();
    // Logged with the type's name from filterEventName, e.g. "Rest" for type 2.
    KDEventLog::sharedLog().logEventWithParameters(kFilterChangedEvent, {{QStringLiteral("filter"), filterEventName(type)}});
}
