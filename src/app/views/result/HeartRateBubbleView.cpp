/*
 * Builds the bubble from four children: a rounded label as the body, the figure, the unit, and an
 * image view for the pointer. The constructor styles them, gives the bubble its fixed 64 by 60
 * frame and puts the pointer at its minimum inset. layoutSubviews stretches the labels to the
 * width and keeps the pointer under the body. The count-up drives setCountUpProgress through the
 * Animator, and each write redraws the figure through showHeartRate.
 */
#include "app/views/result/HeartRateBubbleView.h"

#include "app/tools/HeartrateStyleSheet.h"
#include "app/tools/Tools.h"
#include "app/views/AttributedLabel.h"
#include "platform/DeviceProfile.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kValueFontSize = 28;
}

HeartRateBubbleView::HeartRateBubbleView(QWidget *parent) : View(parent)
{
    m_backgroundLabel = new Label(this);
    m_valueLabel = new AttributedLabel(this);
    m_unitLabel = new Label(this);
    m_arrowView = new ImageView(this);
    addSubview(m_backgroundLabel);
    addSubview(m_valueLabel);
    addSubview(m_unitLabel);
    addSubview(m_arrowView);
    applyStyle();
    // The frame is set first because arrowFrameForLeft clamps against the current width.
    setFrame(QRect(0, 0, kBubbleWidth, kHeight));
    m_arrowView->setFrame(arrowFrameForLeft(kArrowMinInset));
    layoutSubviews();
}

QColor HeartRateBubbleView::bodyColor()
{
    return HeartrateStyleSheet::colorForVariableName(QStringLiteral("$bubbleColor"));
}

void HeartRateBubbleView::applyStyle()
{
    // The body colour is the sheet's "$bubbleColor"; the screen's sheet styles the unit label.
    setBackgroundColor(Qt::transparent);
    m_backgroundLabel->setBackgroundColor(bodyColor());
    m_backgroundLabel->setCornerRadius(8);
    m_valueLabel->setFont(Tools::heartRateFont(kValueFontSize));
    m_valueLabel->setTextAlignment(Qt::AlignHCenter);
    m_unitLabel->setTextAlignment(Qt::AlignHCenter);
    // Screens at scale 2 or more get a 2x pointer image, the others 1x.
    const double scale = DeviceProfile::current().screenScale >= 2 ? 2.0 : 1.0;
    m_arrowView->setImage(Image(QPixmap::fromImage(arrowImage(bodyColor(), scale))));
}

QImage HeartRateBubbleView::arrowImage(const QColor &color, double scale)
{
    Drawing drawing(QSizeF(kArrowWidth, kArrowHeight), scale);
    QPainterPath path(QPointF(0, 0));
    path.lineTo(kArrowWidth, 0);
    // The apex is at the bottom middle: (0,0), (16,0) and (8,8) at the default size.
    path.lineTo(kArrowWidth / 2.0, kArrowHeight);
    path.closeSubpath();
    drawing.painter().fillPath(path, color);
    return drawing.image();
}

void HeartRateBubbleView::layoutSubviews()
{
    // Every frame set below goes through a child pointer, so nothing is laid out before the
    // pointer view has been made.
    if (!m_arrowView)
        return;
    const int w = width();
    m_backgroundLabel->setFrame(QRect(0, 0, w, kBodyHeight));
    m_valueLabel->setFrame(QRect(0, 5, w, 32));
    m_unitLabel->setFrame(QRect(0, 36, w, 12));
    QRect arrow = m_arrowView->frame();
    // Only the vertical position is set here; the left edge stays where arrowFrameForLeft last put
    // it.
    arrow.moveTop(kBodyHeight);
    m_arrowView->setFrame(arrow);
}

int HeartRateBubbleView::arrowLeft() const
{
    return m_arrowView->frame().left();
}

QRect HeartRateBubbleView::arrowFrameForLeft(double left) const
{
    const double maxLeft = std::max(0.0, double(width() - kArrowWidth));
    // At width 64 the left edge stays within 0 … 48: 50.4 becomes 48, 10.6 rounds to 11, and a
    // non-finite value becomes 0.
    const double clamped = std::isfinite(left) ? std::clamp(left, 0.0, maxLeft) : 0.0;
    return QRect(int(std::lround(clamped)), kBodyHeight, kArrowWidth, kArrowHeight);
}

void HeartRateBubbleView::showHeartRate(int rate)
{
    m_shownRate = rate;
    m_valueLabel->setAttributedText(Tools::styledAttributedStringWithHeartRateValue(rate, float(Font::size(m_valueLabel->font()))));
}

void HeartRateBubbleView::countUp(int from, int to, double duration)
{
    Animator &animator = Animator::shared();
    if (m_countUpAnimation != 0)
        animator.cancel(m_countUpAnimation);
    m_countFrom = from;
    m_countTo = to;
    m_countUpProgress = 0.0;
    showHeartRate(from);
    Animator::Options options;
    options.curve = Animator::Curve::Linear;
    // The id is known only after animateProperties returns, so the completion reads it through
    // this shared holder; a completion whose id no longer matches belongs to a replaced count-up
    // and changes nothing.
    auto idHolder = std::make_shared<int>(0);
    const int id = animator.animateProperties(
        duration, {{this, "countUpProgress", 1.0}},
        bindToLifetime(this, [this, idHolder](bool finished) {
            if (m_countUpAnimation != *idHolder)
                return;
            m_countUpAnimation = 0;
            if (finished)
                showHeartRate(m_countTo);
        }),
        options);
    *idHolder = id;
    m_countUpAnimation = id;
}

bool HeartRateBubbleView::isCountingUp() const
{
    return m_countUpAnimation != 0;
}

void HeartRateBubbleView::setCountUpProgress(qreal progress)
{
    m_countUpProgress = progress;
    const double p = std::isfinite(progress) ? std::clamp(double(progress), 0.0, 1.0) : 1.0;
    // Truncates toward zero: counting 60 to 75, progress 0.5 shows 60 + int(7.5) = 67; a
    // non-finite progress counts as 1.
    showHeartRate(m_countFrom + int(double(m_countTo - m_countFrom) * p));
}
