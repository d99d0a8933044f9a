/*
 * Paints the plot's geometry and runs the end-of-measurement glide. Setters and addSignalValue
 * pass on to the plot and request a repaint. easeOutToValue adds one glided value per step and
 * reschedules itself on the Animator while easeOutCount stays at 1 or above. paintEvent draws the
 * background, the faded segments, the full-colour line and the dot, in that order.
 */
#include "app/views/measure/KDLiveGraphView.h"

#include "platform/ui/Animator.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The platform's default shadow: black at a third, 2 points down, blurred over 2 points.
const QPointF kShadowOffset(0, 2);
constexpr double kShadowBlur = 2.0;
constexpr double kShadowAlpha = 1.0 / 3.0;

void strokeWithShadow(QPainter &painter, const QPainterPath &path, const QColor &color, double width)
{
    // Both shadow passes draw under the translation; restore puts the real stroke back at the
    // path's own position.
    painter.save();
    painter.translate(kShadowOffset);
    // Two passes approximate the blur: a wide faint stroke under a narrower, darker one.
    QColor shadow(0, 0, 0);
    // Shadow alpha follows the colour's alpha, so faded segments cast fainter shadows: an opaque
    // colour gives about 0.13 for the wide pass and 0.2 for the narrow one.
    shadow.setAlphaF(float(kShadowAlpha * color.alphaF() * 0.4));
    painter.setPen(QPen(shadow, width + kShadowBlur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    shadow.setAlphaF(float(kShadowAlpha * color.alphaF() * 0.6));
    painter.setPen(QPen(shadow, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}
}

KDLiveGraphView::KDLiveGraphView(QWidget *parent) : View(parent)
{
    setup();
}

KDLiveGraphView::KDLiveGraphView(const QRect &frame, QWidget *parent) : View(frame, parent)
{
    setup();
}

void KDLiveGraphView::setup()
{
    m_lineWidth = 1.0f;
    m_lineColor = Qt::black;
    setCapacity(KDLiveGraphPlot::kDefaultCapacity);
}

void KDLiveGraphView::setCapacity(int capacity)
{
    m_plot.setCapacity(capacity);
    update();
}

void KDLiveGraphView::setLineWidth(float width)
{
    m_lineWidth = width;
    update();
}

void KDLiveGraphView::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void KDLiveGraphView::addSignalValue(float value)
{
    // A rejected value changes nothing, so no repaint is requested.
    if (m_plot.addSignalValue(value))
        update();
}

void KDLiveGraphView::clear()
{
    cancelScheduledStep();
    m_easeOutCount = 0;
    m_plot.clear();
    update();
}

void KDLiveGraphView::easeOutUntilStop()
{
    cancelScheduledStep();
    m_easeOutCount = 0;
    // The mean is taken once and captured by every scheduled step, so the whole glide aims at one
    // value even as it adds new ones.
    easeOutToValue(m_plot.meanValue());
}

void KDLiveGraphView::stopEaseOut()
{
    // The pending step is not cancelled: when it runs, its increment brings the count to 0 and
    // nothing more is scheduled.
    m_easeOutCount = -1;
}

void KDLiveGraphView::easeOutToValue(float mean)
{
    // This call is the scheduled step itself, or the start of the glide, so the old id is dropped
    // before a new one may be stored.
    m_scheduledStep = 0;
    addSignalValue(m_plot.easeOutValueToward(mean));
    m_easeOutCount += 1;
    // A count started at 0 reaches 1 and keeps going; a count set to -1 by stopEaseOut reaches 0
    // and ends here.
    if (m_easeOutCount >= 1) {
        m_scheduledStep = Animator::shared().performAfterDelay(kEaseOutInterval, this, [this, mean] {
            easeOutToValue(mean);
        });
    } else {
        m_easeOutCount = 0;
    }
}

void KDLiveGraphView::updateGraphBounding()
{
    m_plot.updateGraphBounding();
}

bool KDLiveGraphView::isEaseOutScheduled() const
{
    // A non-zero id is not enough on its own, because the step may already have run or been
    // cancelled on the Animator.
    return m_scheduledStep != 0 && Animator::shared().isPerformPending(m_scheduledStep);
}

void KDLiveGraphView::cancelScheduledStep()
{
    if (m_scheduledStep != 0)
        Animator::shared().cancelPerform(m_scheduledStep);
    m_scheduledStep = 0;
}

KDLiveGraphPlot::Geometry KDLiveGraphView::currentGeometry() const
{
    return m_plot.geometry(QRectF(rect()), m_lineWidth);
}

void KDLiveGraphView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    drawBackground(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    const KDLiveGraphPlot::Geometry g = currentGeometry();
    if (g.points.empty())
        return;

    for (const KDLiveGraphPlot::Segment &segment : g.faded) {
        QColor color = m_lineColor;
        color.setAlphaF(float(color.alphaF() * segment.alpha));
        QPainterPath path(segment.from);
        path.lineTo(segment.to);
        strokeWithShadow(painter, path, color, m_lineWidth);
    }
    if (!g.line.empty()) {
        QPainterPath path(g.line.front());
        for (std::size_t i = 1; i < g.line.size(); ++i)
            path.lineTo(g.line[i]);
        strokeWithShadow(painter, path, m_lineColor, m_lineWidth);
    }
    if (g.hasDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(g.dot, double(m_lineWidth), double(m_lineWidth));
    }
}
