#pragma once
// The history's chart, embedded in its chart area: the ten newest measurements of the selected type
// (0: every type) as red bars, oldest on the left, on a scale widened to whole tens around them
// (bottom: the lowest rate's ten minus 10, never below 0; top: the highest rate's ten plus 10), with
// helper lines at the bottom, middle and top of the scale labelled with their values, and a blue
// line with a label at the average of the drawn rates (truncated). A redraw drops every bar to the
// bottom and grows the bars over 0.7 s after the drawing's delay; the average line then sweeps in
// from the right over 0.5 s. Without measurements only "NO MEASUREMENTS" shows.
//
// Redraws: `setCurrentUser` and `setSelectedMeasurementType` draw the user's measurements of the
// type, fetched from the store; a redraw that fetches runs once on the next turn of the main queue,
// and a drawing from measurements given in the meantime (`updateChartWithMeasurements...`,
// `setSelectedMeasurementTypeAndMeasurementArray`) replaces it, so the history, which has just
// fetched the same list, hands the chart its newest ten instead of letting it fetch them again.
//
// Main thread only. The screen owns its views; the history owns the screen (embedded). Delays are
// animation delays; animations and the deferred redraw are bound to the screen's lifetime.
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "platform/ui/ViewController.h"
#include "app/history/BenchmarkBarView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>


class HistoryGraphViewController : public ViewController {
    Q_OBJECT
public:
    using Measurement = KDDatabaseHeartRateMeasurement;

    static const QString kStoryboardIdentifier;      // "HistoryGraphViewController"
    static const QString kBackgroundImageName;       // "diagram_bg_without_lines"
    static const QString kAverageLineImageName;      // "line_blue.png"
    static constexpr int kBarCount = 10;
    static constexpr int kBarWidth = 21;
    static constexpr int kBarPitch = 26;             // bar i sits at x = 26 i + 1
    static constexpr QRect kBarChartArea{30, 14, 260, 77};
    static constexpr int kAverageLineWidth = 320;
    static constexpr int kAverageLineHeight = 11;
    static constexpr double kBarAnimationDuration = 0.7;
    static constexpr double kAverageAnimationDuration = 0.5;
    static constexpr double kFilterDelay = 0.4;      // after a filter change
    static constexpr int kHeight = 113;              // the chart area the history gives it

    // The scale and the bars of one drawing (exposed for tests).
    struct Scale {
        int lo = 0;       // bottom value
        int hi = 0;       // top value
        int mid = 0;      // lo + (hi - lo) / 2
        double k = 0;     // points per beat
        int average = 0;  // truncated
    };
    // The scale of the rates (non-empty), for a chart area `areaHeight` points high.
    static Scale scaleForRates(const QList<int> &rates, int areaHeight);

    explicit HistoryGraphViewController(QObject *parent = nullptr);

    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    // Keeps the user and redraws for the selected type.
    void setCurrentUser(const KDDatabaseUser::Ptr &user);
    int selectedMeasurementType() const { return m_selectedType; }
    // Keeps the type and draws the user's measurements of it without delay.
    void setSelectedMeasurementType(int type);
    // Keeps the type and draws the measurements given (newest first) after `delay` (the history's
    // filter change waits kFilterDelay).
    void setSelectedMeasurementTypeAndMeasurementArray(int type, const QList<Measurement::Ptr> &measurements,
                                                       double delay = kFilterDelay);
    void updateChartWithMeasurements(const QList<Measurement::Ptr> &measurements);
    // Draws the first ten of the measurements (newest first) after `delay` seconds.
    void updateChartWithMeasurementsAndDelay(const QList<Measurement::Ptr> &measurements, double delay);
    // Makes the bars (always kBarCount; the argument is not used).
    void setBarAmount(int amount);
    // True while a fetching redraw waits for the next turn of the main queue.
    bool isRedrawPending() const { return m_redrawPending; }

    // ---- Views ----
    QList<BenchmarkBarView *> barViews() const;
    View *barChartArea() const { return m_barChartArea; }
    ImageView *averageLineImage() const { return m_averageLineImage; }
    View *minHelperLineImage() const { return m_minHelperLineImage; }
    View *midHelperLineImage() const { return m_midHelperLineImage; }
    View *maxHelperLineImage() const { return m_maxHelperLineImage; }
    Label *minBorderValueLabel() const { return m_minBorderValueLabel; }
    Label *midBorderValueLabel() const { return m_midBorderValueLabel; }
    Label *maxBorderValueLabel() const { return m_maxBorderValueLabel; }
    Label *averageValueLabel() const { return m_averageValueLabel; }
    Label *infoLabel() const { return m_infoLabel; }
    Label *noContentLabel() const { return m_noContentLabel; }
    ImageView *backgroundImage() const { return m_backgroundImage; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void localizeUI();
    void applyStyle();
    void requestRedraw();
    void redrawFromStore();
    void stopAnimations();

    KDDatabaseUser::Ptr m_currentUser;
    int m_selectedType = 0;
    bool m_redrawPending = false;
    int m_barAnimation = 0;
    int m_averageAnimation = 0;
    QList<QPointer<BenchmarkBarView>> m_bars;
    QPointer<View> m_barChartArea;
    QPointer<ImageView> m_averageLineImage;
    QPointer<View> m_minHelperLineImage;
    QPointer<View> m_midHelperLineImage;
    QPointer<View> m_maxHelperLineImage;
    QPointer<Label> m_minBorderValueLabel;
    QPointer<Label> m_midBorderValueLabel;
    QPointer<Label> m_maxBorderValueLabel;
    QPointer<Label> m_averageValueLabel;
    QPointer<Label> m_infoLabel;
    QPointer<Label> m_noContentLabel;
    QPointer<ImageView> m_backgroundImage;
};
