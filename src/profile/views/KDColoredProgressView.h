#pragma once
// A thin progress bar: a rounded track with a fill from the left over `progress` (0 to 1) of its
// width, drawn in the tint colour. Main thread only.
#include "platform/ui/View.h"

class KDColoredProgressView : public View {
    Q_OBJECT
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
    Q_PROPERTY(QColor trackTintColor READ trackTintColor WRITE setTrackTintColor)
    Q_PROPERTY(double progress READ progress WRITE setProgress)

public:
    explicit KDColoredProgressView(QWidget *parent = nullptr);

    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);
    QColor trackTintColor() const { return m_track; }
    void setTrackTintColor(const QColor &color);
    double progress() const { return m_progress; }
    // Bounded to 0 ... 1.
    void setProgress(double progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    QColor m_track{0, 0, 0, 28};
    double m_progress = 0;
};
