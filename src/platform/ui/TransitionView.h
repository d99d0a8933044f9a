#pragma once
// The picture of the leaving screen during a change of the window's root: it lies over the new
// screen and paints the old one at `progress` 0 → 1 as a cross-dissolve (fading out), a curl up (the
// page lifts away towards the top, its back showing) or a curl down (the new screen's picture rolls
// down over the old). Main thread only; made and removed by the Window.
#include "platform/ui/View.h"

#include <QPixmap>

class TransitionView : public View {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)

public:
    enum Kind { CrossDissolve, CurlUp, CurlDown };

    // `from` is the picture of the old screen, `to` the new one (used by CurlDown).
    TransitionView(Kind kind, QPixmap from, QPixmap to, QWidget *parent);

    Kind kind() const { return m_kind; }
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintCurl(QPainter &painter, const QPixmap &page, qreal lifted);

    Kind m_kind;
    QPixmap m_from;
    QPixmap m_to;
    qreal m_progress = 0;
};
