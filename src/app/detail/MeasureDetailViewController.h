#pragma once
// The measurement detail screen: the result graphic and the share bar (two embedded child screens)
// around the measurement's type, feeling and note.
//
// Editable (opened by the measure screen after a measurement): "Discard" and "Save"; a type or
// feeling chosen is written into the measurement at once (the type also redraws the graphic without
// counting the figure up again), the note when its editing ends. Save writes what the screen shows
// (the feeling too: no feeling chosen stores none), clears the record's time of change when anything
// changed (a record the server already has is then uploaded again), queues the store's save, posts
// "MeasureDetailViewControllerDidSaveMeasurement" synchronously (every observer has run before the
// delegate hears of the save) and tells the delegate 0. Discard deletes the record and saves at once,
// so it cannot come back after a restart (a record the server already has is marked deleted instead,
// so that the synchronisation removes it there), then tells the delegate 1.
// Read-only (opened from the history): only "Done" (state 2), the title is the measurement's date,
// nothing can be changed, and an empty feeling or note is not shown.
//
// The scene lives in the application's storyboard (`registerScenes`): its embedding segues
// "InitiateHeartRateGraph" and "InitiateHeartRateShareController" place the two children while the
// view loads, before `viewDidLoad`. The note field moves above the keyboard while it is up.
//
// Main thread only. The screen owns its views and (as a storyboard screen) its children; it holds
// the measurement and the user strongly, the delegate weakly. Delayed animations and keyboard
// observers are bound to the screen's lifetime.
#include "app/detail/HRVisualOptionView.h"
#include "app/detail/MeasureDetailViewControllerDelegate.h"
#include "app/detail/MeasurementDetailShareViewController.h"
#include "app/detail/MeasurementNoteTextField.h"
#include "app/detail/VisualOptionViewDelegate.h"
#include "app/views/result/HeartRateGraphViewController.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

#include <QPointer>
#include <QStringList>

#include <optional>

class Storyboard;

// Posted after every save; object: the detail screen, user info {"userObject": the measurement}.
extern const QString MeasureDetailViewControllerDidSaveMeasurement; // "MeasureDetailViewControllerDidSaveMeasurement"

class MeasureDetailViewController : public ViewController, public TextFieldDelegate, public VisualOptionViewDelegate {
    Q_OBJECT
public:
    enum State { StateSaved = 0, StateDiscarded = 1, StateDone = 2 };

    static const QString kStoryboardIdentifier;       // "MeasureDetailViewController"
    static const QString kGraphSegueIdentifier;       // "InitiateHeartRateGraph"
    static const QString kShareSegueIdentifier;       // "InitiateHeartRateShareController"
    static const QString kGraphContainerName;         // container views the segues fill
    static const QString kShareContainerName;
    static const QString kOpenedEvent;                // "MeasureDetail.Opened"
    static const QString kMeasurementEvent;           // "MeasureDetail.Measurement"
    static constexpr int kTypeCount = 5;
    static constexpr int kFeelingCount = 5;
    static constexpr int kShareBarHeight = 54;
    static constexpr double kShareBarDelay = 1.0;
    static constexpr double kShareBarDuration = 0.5;
    static constexpr double kKeyboardAnimationDuration = 0.3;
    static constexpr int kNoteKeyboardGap = 10;

    // The scene, its two child scenes and the embedding segues, added to the application's storyboard.
    static void registerScenes(Storyboard &storyboard);

    // Pictures of the type row (codes 1 to 5 in order) and of the feeling row (display order).
    static QStringList typeNormalImages();
    static QStringList typeSelectedImages();
    static QStringList feelingNormalImages();
    static QStringList feelingSelectedImages();
    // The feeling row shows the ids in the order 1, 5, 2, 3, 4. A stored id f >= 0 selects position
    // 0 for 1, 1 for 5 and f otherwise (none beyond the row); an absent or negative id none (-1).
    static int feelingPositionForId(std::optional<int> feelingId);
    // The id a position stores: 1, 5, 2, 3, 4; none for -1 (or any other position).
    static std::optional<int> feelingIdForPosition(int position);

    explicit MeasureDetailViewController(QObject *parent = nullptr);
    ~MeasureDetailViewController() override;

    // ---- Set by the presenter before the screen loads ----
    KDDatabaseHeartRateMeasurement::Ptr measurement() const { return m_measurement; }
    void setMeasurement(const KDDatabaseHeartRateMeasurement::Ptr &measurement) { m_measurement = measurement; }
    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    // Also handed to the child screens when they exist.
    void setCurrentUser(const KDDatabaseUser::Ptr &user);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    MeasureDetailViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(MeasureDetailViewControllerDelegate *delegate) { m_delegate.set(delegate); }

    // ---- Actions (the bar buttons' senders are their items) ----
    // The screen ends through exactly one of them: the first call ends it, later calls do nothing.
    void onSaveClicked(QObject *sender);
    void onDiscardClicked(QObject *sender);
    void onDoneClicked(QObject *sender);

    // ---- Inputs ----
    void applySelectedMeasurementType();
    void applySelectedFeeling();
    void applyNotes();

    void visualOptionViewDidSelectIndex(HRVisualOptionView *view, int index) override;
    bool textFieldShouldReturn(TextField *textField) override;
    void textFieldDidEndEditing(TextField *textField) override;

    // ---- Keyboard ----
    void keyboardWillShow(const Notification &notification);
    void keyboardWillHide(const Notification &notification);
    bool keyboardIsShown() const { return m_keyboardIsShown; }

    // ---- Children and views ----
    HeartRateGraphViewController *heartRateGraphViewController() const { return m_graphController; }
    MeasurementDetailShareViewController *shareViewController() const { return m_shareController; }
    NavigationBar *navigationBar() const { return m_navigationBar; }
    BarButtonItem *saveButtonItem() const { return m_saveButtonItem; }
    BarButtonItem *discardButtonItem() const { return m_discardButtonItem; }
    BarButtonItem *doneButtonItem() const { return m_doneButtonItem; }
    Label *measureLabel() const { return m_measureLabel; }
    HRVisualOptionView *measurementTypeOptionView() const { return m_measurementTypeOptionView; }
    HRVisualOptionView *feelingOptionView() const { return m_feelingOptionView; }
    Label *feelingLabel() const { return m_feelingLabel; }
    Label *additionalInfoLabel() const { return m_additionalInfoLabel; }
    MeasurementNoteTextField *noteTextField() const { return m_noteTextField; }
    View *contentView() const { return m_contentView; }
    View *measurementContainer() const { return m_measurementContainer; }
    View *feelingContainer() const { return m_feelingContainer; }
    View *additionalInfoContainer() const { return m_additionalInfoContainer; }
    View *measureGraphContainer() const { return m_graphContainer; }
    View *shareContainerView() const { return m_shareContainerView; }

    // ---- Layout constants (points) ----
    int contentViewVerticalSpaceConstraint() const { return m_contentViewVerticalSpace; }
    int additionInfoContainerBottomConstraint() const { return m_additionInfoContainerBottom; }
    int shareContainerViewBottomConstraint() const { return m_shareContainerViewBottom; }
    // Whether the note sits right under the type row (a read-only screen without feeling).
    bool noteFollowsTypeRow() const { return m_noteFollowsTypeRow; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(StoryboardSegue &segue, QObject *sender) override;

private:
    void setupBarButtonItems();
    void applyStyle();
    void localizeUI();
    void registerDelegates();
    void layoutViews();
    QRect contentFrame();
    QRect shareBarFrame();
    int graphHeight() const;
    void finish(int state);
    bool beginEnding();
    void discardMeasurement();

    // What the screen lets the user change, as the measurement held it when the screen loaded.
    struct Inputs {
        std::optional<int> type;
        std::optional<int> feeling;
        QString notes;
        bool operator==(const Inputs &) const = default;
    };
    Inputs currentInputs() const;

    KDDatabaseHeartRateMeasurement::Ptr m_measurement;
    KDDatabaseUser::Ptr m_currentUser;
    bool m_editable = false;
    WeakDelegate<MeasureDetailViewControllerDelegate> m_delegate;
    bool m_keyboardIsShown = false;
    bool m_ended = false;
    bool m_noteFollowsTypeRow = false;
    Inputs m_loadedInputs;
    int m_contentViewVerticalSpace = 0;
    int m_additionInfoContainerBottom = 0;
    int m_shareContainerViewBottom = 0;
    ObserverTokenPtr m_keyboardWillShowObserver;
    ObserverTokenPtr m_keyboardWillHideObserver;

    QPointer<HeartRateGraphViewController> m_graphController;
    QPointer<MeasurementDetailShareViewController> m_shareController;
    QPointer<NavigationBar> m_navigationBar;
    QPointer<BarButtonItem> m_saveButtonItem;
    QPointer<BarButtonItem> m_discardButtonItem;
    QPointer<BarButtonItem> m_doneButtonItem;
    QPointer<View> m_graphContainer;
    QPointer<View> m_contentView;
    QPointer<View> m_measurementContainer;
    QPointer<View> m_feelingContainer;
    QPointer<View> m_additionalInfoContainer;
    QPointer<View> m_shareContainerView;
    QPointer<Label> m_measureLabel;
    QPointer<Label> m_feelingLabel;
    QPointer<Label> m_additionalInfoLabel;
    QPointer<HRVisualOptionView> m_measurementTypeOptionView;
    QPointer<HRVisualOptionView> m_feelingOptionView;
    QPointer<MeasurementNoteTextField> m_noteTextField;
};
