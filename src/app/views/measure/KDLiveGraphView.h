#pragma once
// The measure screen's live pulse graph: a scrolling line over the newest values of a ring (see
// KDLiveGraphPlot), scaled to the values it holds, its oldest segments fading in, a white dot on
// the newest point and a soft drop shadow. When a measurement ends, `easeOutUntilStop` glides the
// line toward the mean of what it shows, one value every 33.3 ms, until `stopEaseOut`.
//
// Main thread only. The glide steps are scheduled on the shared Animator (so a test steps them with
// its clock) and die with the view. The view owns its plot.
#include "app/views/measure/KDLiveGraphPlot.h"
#include "platform/ui/View.h"

#include <QColor>

class KDLiveGraphView : public View {
    Q_OBJECT
    Q_PROPERTY(int capacity READ capacity WRITE setCapacity)
    Q_PROPERTY(float lineWidth READ lineWidth WRITE setLineWidth)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor)

public:
    static constexpr double kEaseOutInterval = 0.0333; // seconds between glide steps

    explicit KDLiveGraphView(QWidget *parent = nullptr);
    KDLiveGraphView(const QRect &frame, QWidget *parent);

    int capacity() const { return m_plot.capacity(); }
    // Replaces the ring with an empty one of that size and redraws.
    void setCapacity(int capacity);
    float lineWidth() const { return m_lineWidth; }
    void setLineWidth(float width);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color);
    int count() const { return m_plot.count(); }

    // Appends one value (ignored when not finite) and redraws.
    void addSignalValue(float value);
    // Empties the ring, stops any glide, redraws.
    void clear();

    // Starts gliding toward the mean of the held values.
    void easeOutUntilStop();
    // Ends the glide after its next step (which still adds its value).
    void stopEaseOut();
    // One glide step toward `mean`; schedules the next while the glide runs.
    void easeOutToValue(float mean);
    void updateGraphBounding();

    // -1 stopping, 0 idle or starting, >= 1 running.
    int easeOutCount() const { return m_easeOutCount; }
    bool isEaseOutScheduled() const;
    const KDLiveGraphPlot &plot() const { return m_plot; }
    // What the next paint draws, in the view's coordinates.
    KDLiveGraphPlot::Geometry currentGeometry() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setup();
    void cancelScheduledStep();

    KDLiveGraphPlot m_plot;
    float m_lineWidth = 1.0f;
    QColor m_lineColor = Qt::black;
    int m_easeOutCount = 0;
    int m_scheduledStep = 0;
};
