#pragma once
// The measure screen's heart: its picture drawn at its own size, centred, times `scale`, so that a
// beat can swell it about its centre (the view is made large enough for the swell). `scale` is an
// animatable property for the Animator. Main thread only.
#include "platform/ui/ImageView.h"

class PulsingHeartView : public ImageView {
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
public:
    explicit PulsingHeartView(QWidget *parent = nullptr);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    // Where the picture is drawn now, in the view's coordinates.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_scale = 1.0;
};
