/*
 * Shows either a congratulation label or a title label, squeezed vertically by the flip progress.
 * Every property change redoes the labels' frames and the congratulation font at once.
 */
#include "profile/detail/BadgeHeadlineView.h"

#include "platform/ui/Font.h"

#include <cmath>

BadgeHeadlineView::BadgeHeadlineView(QWidget *parent)
    : View(parent)
{
    m_congratulationLabel = new Label(this);
    m_headlineLabel = new Label(this);
    // Long texts shrink to fit the width, down to 12 points.
    for (Label *label : {m_congratulationLabel.data(), m_headlineLabel.data()}) {
        label->setTextAlignment(Qt::AlignCenter);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(12);
    }
}

void BadgeHeadlineView::setFlipProgress(qreal progress)
{
    // Clamped so the layout's half turn and its facing test stay in range.
    m_flipProgress = std::clamp(progress, 0.0, 1.0);
    setNeedsLayout();
    layoutIfNeeded();
}

void BadgeHeadlineView::setCongratulationScale(qreal scale)
{
    // Negative scales become 0, and the layout still keeps the font at least 1 pixel.
    m_congratulationScale = std::max(0.0, scale);
    setNeedsLayout();
    layoutIfNeeded();
}

void BadgeHeadlineView::setLabelFont(const QFont &font)
{
    m_font = font;
    m_headlineLabel->setFont(font);
    setNeedsLayout();
    layoutIfNeeded();
}

void BadgeHeadlineView::setHeadlineHidden(bool hidden)
{
    m_headlineHidden = hidden;
    setNeedsLayout();
    layoutIfNeeded();
}

void BadgeHeadlineView::layoutSubviews()
{
    View::layoutSubviews();
    const QRect whole = bounds();
    // The face turned towards the viewer shows at the height the turn leaves it, centred.
    const qreal turn = std::abs(std::cos(M_PI * m_flipProgress));
    // For example, a height of 40 at progress 0.25 gives a turn of 0.707, so the face is 28 px
    // tall at y 6.
    const int faceHeight = int(std::round(whole.height() * turn));
    const QRect face(0, (whole.height() - faceHeight) / 2, whole.width(), faceHeight);
    // At exactly 0.5 the title is chosen, with a face height of 0.
    const bool titleFacing = m_flipProgress >= 0.5;
    m_headlineLabel->setHidden(!titleFacing || m_headlineHidden);
    m_congratulationLabel->setHidden(titleFacing);
    m_headlineLabel->setFrame(titleFacing ? face : whole);
    QFont font = m_font;
    // For a 24 px font at scale 1.5 this gives 36 px; at scale 0 it gives 1 px.
    font.setPixelSize(std::max(1, int(std::round(Font::size(m_font) * m_congratulationScale))));
    m_congratulationLabel->setFont(font);
    m_congratulationLabel->setFrame(titleFacing ? whole : face);
}
