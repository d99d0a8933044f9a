#include "platform/ui/TransitionView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

TransitionView::TransitionView(Kind kind, QPixmap from, QPixmap to, QWidget *parent)
    : View(parent), m_kind(kind), m_from(std::move(from)), m_to(std::move(to))
{
    setUserInteractionEnabled(true); // swallow taps while the move runs
}

void TransitionView::setProgress(qreal progress)
{
    m_progress = qBound<qreal>(0, progress, 1);
    update();
}

// Draws `page` with its lower part folded up: `lifted` 0 is the flat page, 1 the page gone. The fold
// line runs slightly diagonal; below it the page's back shows as a lighter, shaded flap.
void TransitionView::paintCurl(QPainter &painter, const QPixmap &page, qreal lifted)
{
    const qreal w = width(), h = height();
    const qreal travel = h * 1.25 * lifted;         // how far the fold has climbed from the bottom
    const qreal foldRight = h - travel;             // fold height at the right edge
    const qreal foldLeft = h - travel * 0.8;        // a little lower at the left edge: a diagonal curl
    QPainterPath flat;
    flat.moveTo(0, 0);
    flat.lineTo(w, 0);
    flat.lineTo(w, qMax<qreal>(0, foldRight));
    flat.lineTo(0, qMax<qreal>(0, foldLeft));
    flat.closeSubpath();
    painter.save();
    painter.setClipPath(flat);
    painter.drawPixmap(rect(), page);
    painter.restore();

    // The flap: the folded part mirrored above the fold, as high as it has climbed (at most 35%).
    const qreal flap = qMin(travel, h * 0.35) * (1 - lifted * 0.5);
    QPainterPath back;
    back.moveTo(0, qMax<qreal>(0, foldLeft));
    back.lineTo(w, qMax<qreal>(0, foldRight));
    back.lineTo(w, qMax<qreal>(0, foldRight - flap));
    back.lineTo(0, qMax<qreal>(0, foldLeft - flap * 0.8));
    back.closeSubpath();
    QLinearGradient shade(0, foldRight, 0, foldRight - flap);
    shade.setColorAt(0, QColor(250, 250, 250));
    shade.setColorAt(1, QColor(200, 200, 205));
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(shade);
    painter.drawPath(back);
    // A soft shadow under the fold.
    QLinearGradient shadow(0, foldRight, 0, foldRight + 14);
    shadow.setColorAt(0, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRectF(0, qMin(foldLeft, foldRight), w, 14 + qAbs(foldLeft - foldRight)), shadow);
}

void TransitionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (m_kind) {
    case CrossDissolve:
        painter.setOpacity(1.0 - m_progress);
        painter.drawPixmap(rect(), m_from);
        break;
    case CurlUp:
        paintCurl(painter, m_from, m_progress);
        break;
    case CurlDown:
        // The new page unrolls downwards over the old one: the old picture below, the new one
        // curled back until the end.
        painter.drawPixmap(rect(), m_from);
        paintCurl(painter, m_to, 1.0 - m_progress);
        break;
    }
}
