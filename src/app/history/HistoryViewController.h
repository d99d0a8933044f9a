#pragma once
// The history tab: under its navigation bar ("History", and "Filter" on the right) the chart area
// with the chart of the ten newest measurements of the selected type, and below it the user's
// measurements of that type (0: every type), newest first, one section per calendar month, each
// opened by its summary row. When nothing matches, a placeholder for the type with a "MEASURE NOW"
// button (to the measure tab) stands in the table's place.
//
// - A tap on a measurement opens it read-only in the detail screen (the segue
//   "InitMeasureDetailSegue"), dismissed when it ends. A swipe deletes it softly (see
//   MeasurementDataSource); the chart is redrawn after every delete, and the download of the
//   synchronisation then sends the deletion to the server.
// - "Filter" slides the type strip over the chart (0.5 s) and back; choosing a type filters list and
//   chart, closes the strip and logs "History.Filter.Changed". Leaving the screen closes the strip.
// - A saved measurement ("MeasureDetailViewControllerDidSaveMeasurement") reloads the list (back to
//   every type when it is of another type than the filter's), redraws the chart and, for a user with
//   a server account, synchronises: the download, then the upload, queued one after the other on
//   the server client. So does a new current user. A download that succeeds reloads list and chart;
//   failures change nothing.
//
// The scene lives in the application's storyboard (`registerScenes`): the chart is embedded by the
// segue "InitHistoryGraphSegue" while the view loads. The server client is the default engine
// unless another is given (tests).
//
// Main thread only. The screen owns its views, its data source and (as their parent) the chart and
// the open strip; it holds the user strongly and the last tapped measurement weakly. Animation
// completions, server replies and the notification are bound to the screen's lifetime.
#include "app/history/HistoryGraphViewController.h"
#include "app/history/MeasurementDataSource.h"
#include "app/history/MeasurementDataSourceDelegate.h"
#include "app/history/MeasurementTypeFilterViewController.h"
#include "app/history/MeasurementTypeFilterViewControllerDelegate.h"
#include "app/detail/MeasureDetailViewControllerDelegate.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <QPointer>
#include <QSize>

#include <memory>

class KDNetworkEngine;
class Storyboard;

class HistoryViewController : public ViewController,
                              public MeasurementDataSourceDelegate,
                              public TableViewDelegate,
                              public MeasurementTypeFilterViewControllerDelegate,
                              public MeasureDetailViewControllerDelegate {
    Q_OBJECT
public:
    static const QString kStoryboardIdentifier;         // "HistoryViewController"
    static const QString kGraphSegueIdentifier;         // "InitHistoryGraphSegue"
    static const QString kMeasureDetailSegueIdentifier; // "InitMeasureDetailSegue"
    static const QString kContainerViewName;            // "containerView": the chart area
    static const QString kOpenedEvent;                  // "History.Opened"
    static const QString kFilterChangedEvent;           // "History.Filter.Changed"
    static const QString kNoMeasurementImageFormat;     // "icn_nomeasurement_%i"
    static const QString kMeasureButtonImageName;       // "btn_red"
    static const QString kMeasureButtonPressedImageName; // "btn_red_pressed"
    static constexpr double kFilterAnimationDuration = 0.5;
    static constexpr QSize kFilterItemSize{107, 56};
    static constexpr int kTableFooterHeight = 15;
    static constexpr int kMeasureButtonCapInset = 24;

    // The filter's name in "History.Filter.Changed" for a type 0..5: "All", "Custom", "Rest",
    // "Before Sport", "After Sport", "MAX".
    static QString filterEventName(int type);
    // The scene, the chart's scene and the two segues, added to the application's storyboard.
    static void registerScenes(Storyboard &storyboard);

    explicit HistoryViewController(QObject *parent = nullptr);
    ~HistoryViewController() override;

    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    // Keeps the user, hands it to the chart, reloads and synchronises.
    void setCurrentUser(const KDDatabaseUser::Ptr &user);
    int selectedMeasurementType() const { return m_selectedType; }
    // The list shown (null when nothing matches the selected type).
    MeasurementDataSource *dataSource() const { return m_dataSource.get(); }
    // The server client to synchronise with (null: the default engine).
    void setNetworkEngine(const std::shared_ptr<KDNetworkEngine> &engine) { m_engine = engine; }

    // Builds the list for the selected type and shows it, or the placeholder when nothing matches.
    void reloadDataSource();
    void onFilterButtonPressed();
    void onMeasureButtonPressed();
    void notifyDidSaveMeasurement(const Notification &notification);
    bool isFilterOpen() const { return m_filterOpen; }

    // ---- Children and views ----
    HistoryGraphViewController *graphViewController() const { return m_graphViewController; }
    MeasurementTypeFilterViewController *filterViewController() const { return m_filterViewController; }
    KDDatabaseHeartRateMeasurement::Ptr lastSelectedMeasurement() const { return m_lastSelectedMeasurement.lock(); }
    NavigationBar *navigationBar() const { return m_navigationBar; }
    NavigationItem *titleNavigationItem() const { return m_titleNavigationItem; }
    BarButtonItem *filterBarButton() const { return m_filterBarButton; }
    TableView *tableView() const { return m_tableView; }
    View *containerView() const { return m_containerView; }
    View *noContentView() const { return m_noContentView; }
    ImageView *noMeasurementForFilterImage() const { return m_noMeasurementForFilterImage; }
    Button *measureNowButton() const { return m_measureNowButton; }

    // ---- Data source ----
    void dataSourceDidDeleteMeasurement(MeasurementDataSource *dataSource,
                                        const KDDatabaseHeartRateMeasurement::Ptr &measurement) override;
    void dataSourcDidDeleteAllMeasurementsForSelectedType(MeasurementDataSource *dataSource) override;

    // ---- Table ----
    int tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    View *tableViewViewForHeaderInSection(TableView *tableView, int section) override;
    int tableViewHeightForHeaderInSection(TableView *tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

    // ---- Filter strip ----
    bool measurementTypeFilterViewControllerShouldSelectMeasurementType(MeasurementTypeFilterViewController *controller,
                                                                       int type) override;
    void measurementTypeFilterViewControllerDidSelectMeasurementType(MeasurementTypeFilterViewController *controller,
                                                                    int type) override;

    // ---- Detail screen ----
    void measureDetailViewControllerFinishedWithState(MeasureDetailViewController *controller, int state) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(StoryboardSegue &segue, QObject *sender) override;

private:
    void localizeUI();
    void applyStyle();
    void showNoContentViewWithType(int type);
    void hideNoContentView();
    // The chart shows the ten newest of the list (the same the chart would fetch), after `delay`.
    void drawChartFromList(double delay);
    void openFilter();
    void closeFilter();
    void updateFilterButtonLook();
    KDNetworkEngine &engine() const;
    void syncHeartRateMeasurementsForCurrentUser();
    void downloadHeartRateMeasurements();
    void uploadLocalOnlyHeartRateMeasurements();

    KDDatabaseUser::Ptr m_currentUser;
    int m_selectedType = 0;
    std::unique_ptr<MeasurementDataSource> m_dataSource;
    std::shared_ptr<KDNetworkEngine> m_engine;
    bool m_filterOpen = false;
    ObserverTokenPtr m_didSaveObserver;
    std::weak_ptr<KDDatabaseHeartRateMeasurement> m_lastSelectedMeasurement;

    QPointer<HistoryGraphViewController> m_graphViewController;
    QPointer<MeasurementTypeFilterViewController> m_filterViewController;
    QPointer<NavigationBar> m_navigationBar;
    QPointer<NavigationItem> m_titleNavigationItem;
    QPointer<BarButtonItem> m_filterBarButton;
    QPointer<View> m_containerView;
    QPointer<TableView> m_tableView;
    QPointer<View> m_noContentView;
    QPointer<ImageView> m_noMeasurementForFilterImage;
    QPointer<Button> m_measureNowButton;
};
