#pragma once
// The pie of the progress circle: a filled sector in the sheet's "$measureProgressColor" (red),
// clockwise from twelve o'clock, for `progress` from 0 (nothing) to 1 (full disc), centred in the
// layer with half its width as radius. `progress` is a Qt property, so the Animator can move it; every change
// repaints. Values outside 0 ... 1 (or not numbers) draw as the nearest end. Main thread only.
#include "platform/ui/View.h"

class CircularProgressLayer : public View {
    Q_OBJECT
    Q_PROPERTY(float progress READ progress WRITE setProgress)

public:
    explicit CircularProgressLayer(QWidget *parent = nullptr);

    float progress() const { return m_progress; }
    void setProgress(float progress);

    // The global sheet's "$measureProgressColor".
    static QColor fillColor();
    // The sector's span in degrees for a progress (clamped to 0 ... 360).
    static double sweepDegrees(float progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_progress = 0.0f;
};
