#pragma once
// The result graphic embedded in the measurement detail screen: the measured rate in a speech
// bubble pointing at a horizontal scale. The scale is the three-zone bar (below 60, 60 to 90, above
// 90 bpm) for a general measurement or while the user has fewer than two measurements of the type;
// otherwise the user's personal range for the type (lowest to highest rate ever measured, widened to
// whole tens). Every placement glides the bubble over 1.5 s (easing out); the first one also counts
// the figure up from 0, after which `animateHeartRateValue` stays off.
//
// The personal range comes from `currentUser`'s measurements of the type (every type for type 0);
// `updateGraph` takes the rates directly for callers that have them at hand.
//
// Main thread only. The screen owns its views; the detail screen owns the screen.
#include "app/views/result/HeartRateBubbleView.h"
#include "app/views/result/HeartRateGraphScale.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <vector>

class AttributedLabel;

class HeartRateGraphViewController : public ViewController {
    Q_OBJECT
public:
    static const QString kZoneBarImageName;       // "after_measurement_bar.png"
    static const QString kPersonalRangeImageName; // "after_measurement_bar2.png"
    static constexpr double kAnimationDuration = 1.5;
    static constexpr int kScaleHeight = 14;
    static constexpr int kLabelHeight = 16;
    static constexpr int kContentHeight = 100;    // bubble, pointer, scale and labels

    enum class Scale { None, ZoneBar, PersonalRange };

    explicit HeartRateGraphViewController(QObject *parent = nullptr);

    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    void setCurrentUser(const KDDatabaseUser::Ptr &user) { m_currentUser = user; }

    bool animateHeartRateValue() const { return m_animateHeartRateValue; }
    void setAnimateHeartRateValue(bool animate) { m_animateHeartRateValue = animate; }

    // Chooses and draws the scale for the measurement (its type, 0 when it has none, and its rate)
    // over `currentUser`'s measurements of that type, and places the bubble. Measurements without a
    // rate are left out.
    void updateGraphForMeasurement(const KDDatabaseHeartRateMeasurement::Ptr &measurement);
    // Chooses and draws the scale for a measurement of `measurementType` (0: none) and `heartRate`,
    // and places the bubble. `ratesOfType` are the rates of the user's measurements of that type (of
    // every type for type 0), the measurement itself included once it belongs to the user.
    void updateGraph(int measurementType, int heartRate, const std::vector<int> &ratesOfType);
    void updateGraphToHeartRateBar(int heartRate);
    void updateGraphToPersonalRange(int heartRate, const std::vector<int> &rates);
    float widthScaleFactorForHeartRate(int heartRate) const;
    // The figure for the rate at the label's font size, without animation.
    void updateHeartRateValueString(int heartRate);

    Scale scale() const { return m_scale; }
    HeartRateGraphScale::Range personalRange() const { return m_range; }

    // ---- Views ----
    ImageView *graphImageView() const { return m_graphImageView; }
    Label *minValueLabel() const { return m_minValueLabel; }
    Label *midValueLabel() const { return m_midValueLabel; }
    Label *maxValueLabel() const { return m_maxValueLabel; }
    HeartRateBubbleView *bubbleView() const { return m_bubbleView; }
    AttributedLabel *bubbleValueLabel() const;
    Label *bubbleValueUnitLabel() const;
    Label *bubbleBackgroundLabel() const;
    ImageView *bubbleArrowView() const;

    // ---- Layout constants (points) ----
    HeartRateGraphScale::Constants constants() const;
    double bubbleLeftConstant() const { return m_bubbleLeft; }
    double arrowLeftConstant() const { return m_arrowLeft; }
    // Left edge of the scale within the view.
    static double scaleInset();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void localizeUI();
    void applyStyle();
    void layoutViews(bool includingBubble);
    void layoutValueLabels();
    QWidget *rootView() const;
    int contentTop() const;
    QRect bubbleFrame() const;
    void animateToPlacement(int heartRate, const HeartRateGraphScale::Placement &placement);

    KDDatabaseUser::Ptr m_currentUser;
    bool m_animateHeartRateValue = false;
    Scale m_scale = Scale::None;
    HeartRateGraphScale::Range m_range;
    double m_bubbleLeft = 0;
    double m_arrowLeft = HeartRateGraphScale::Constants().arrowMinInset;
    int m_bubbleAnimation = 0;
    QPointer<ImageView> m_graphImageView;
    QPointer<Label> m_minValueLabel;
    QPointer<Label> m_midValueLabel;
    QPointer<Label> m_maxValueLabel;
    QPointer<HeartRateBubbleView> m_bubbleView;
};
