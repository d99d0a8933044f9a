/*
 * Lays out a step indicator: a thin coloured bar through the vertical middle and one image mark
 * with a numbered label per step, centred in equal-width slots. setActiveStepIndex moves the bar's
 * end to the centre of the chosen slot, highlights the marks up to it and switches on label
 * colouring. The colour setters store their colour and re-apply it only once that switch is on.
 */
#include "profile/views/KDStepProgressView.h"

#include "platform/ui/Font.h"

#include <cmath>

const QColor KDStepProgressView::kDefaultTint = QColor::fromRgbF(0.43f, 0.12f, 0.51f, 1.0f);

KDStepProgressView::KDStepProgressView(const QRect &frame, int numberOfSteps, const Image &normalStepImage,
                                       const Image &highlightedStepImage, QWidget *parent)
    : View(frame, parent), m_stepBackgroundImageHighlighted(highlightedStepImage), m_stepBackgroundImage(normalStepImage),
      m_numberOfSteps(std::max(numberOfSteps, 0))
{
    setBackgroundColor(Qt::transparent);
    const int w = frame.width();
    const int h = frame.height();
    const int c = int(std::lround(h * 0.5));
    m_progressView = new KDColoredProgressView(this);
    // The bar is 8 high and centred on the rounded middle; a height of 40 gives y 16.
    m_progressView->setFrame(QRect(0, c - 4, w, 8));
    m_progressView->setTintColor(kDefaultTint);

    // The slot width is rounded, so the slots may not span exactly w. For w 320 and 3 steps the
    // width is 107, and stepCenter gives 53, 160 and 267.
    m_stepWidth = m_numberOfSteps > 0 ? int(std::lround(double(w) / m_numberOfSteps)) : 0;
    const QSizeF markSize = normalStepImage.size();
    for (int k = 0; k < m_numberOfSteps; ++k) {
        auto *mark = new ImageView(this);
        mark->setImage(normalStepImage);
        mark->setHighlightedImage(highlightedStepImage);
        // Each mark is centred on its slot centre horizontally and on the view's middle
        // vertically, with its size rounded up from the image size.
        const int x = int(std::lround(stepCenter(k) - markSize.width() / 2.0));
        const int y = int(std::lround(h / 2.0 - markSize.height() / 2.0));
        mark->setFrame(QRect(x, y, int(std::ceil(markSize.width())), int(std::ceil(markSize.height()))));
        auto *label = new Label(mark);
        label->setFrame(mark->bounds());
        label->setBackgroundColor(Qt::transparent);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setFont(Font::boldSystemFont(10));
        label->setText(QString::number(k + 1));
        label->setTextColor(Qt::darkGray);
        m_stepImageViews.append(mark);
        m_stepLabels.append(label);
    }
}

int KDStepProgressView::stepCenter(int index) const
{
    return m_stepWidth / 2 + index * m_stepWidth;
}

void KDStepProgressView::setActiveStepIndex(int index)
{
    m_activeStepIndex = index;
    const double w = width();
    // Progress is the slot centre as a fraction of the width: in the example, index 1 gives 160.5
    // / 320, about 0.50. Index -1 gives a negative value that the bar clamps to empty, and an
    // index past the last step clamps to full.
    m_progressView->setProgress(w > 0 ? (double(m_stepWidth) * index + m_stepWidth / 2.0) / w : 0.0);
    for (int k = 0; k < m_stepImageViews.size(); ++k)
        m_stepImageViews.at(k)->setHighlighted(k <= index);
    // The switch is set on the first call whatever the index, so from then on the colour setters
    // recolour the labels immediately.
    m_colorsSet = true;
    applyColors();
}

void KDStepProgressView::setStepLabelsActiveColor(const QColor &color)
{
    m_activeColor = color;
    applyColors();
}

void KDStepProgressView::setStepLabelsInactiveColor(const QColor &color)
{
    m_inactiveColor = color;
    applyColors();
}

void KDStepProgressView::applyColors()
{
    // Every number stays dark grey until the first active step is set.
    if (!m_colorsSet)
        return;
    for (int k = 0; k < m_stepLabels.size(); ++k)
        m_stepLabels.at(k)->setTextColor(k <= m_activeStepIndex ? m_activeColor : m_inactiveColor);
}
