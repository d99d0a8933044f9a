/*
 * Places an icon view and then a label inside the view, shifted for left, centre or right
 * alignment. The constructor lays them out once from the given frame. After that, every setter
 * stores its value and calls realign. realign measures the label text in its font and places both
 * views at the offset from getXOffsetForLabelSize.
 */
#include "profile/views/KDAlignedContentView.h"

#include "platform/ui/Font.h"

#include <QFontMetricsF>

#include <cmath>

// Delegates with an empty image, empty text and centre alignment.
KDAlignedContentView::KDAlignedContentView(const QRect &frame, QWidget *parent)
    : KDAlignedContentView(frame, Image(), QString(), AlignmentCenter, parent)
{
}

KDAlignedContentView::KDAlignedContentView(const QRect &frame, const Image &image, const QString &text, int alignment,
                                           QWidget *parent)
    : View(frame, parent), m_alignment(alignment)
{
    m_iconView = new ImageView(this);
    m_iconView->setImage(image);
    m_iconView->setContentMode(ImageView::Center);
    m_textLabel = new Label(this);
    m_textLabel->setBackgroundColor(Qt::transparent);
    m_textLabel->setTextColor(Qt::white);
    m_textLabel->setFont(Font::boldSystemFont(16));
    m_textLabel->setText(text);
    // The first layout leaves the gap out of the offset and gives the label 5 points more.
    const double iconWidth = image.size().width();
    const double textWidth = QFontMetricsF(m_textLabel->font()).horizontalAdvance(text);
    const double contentWidth = iconWidth + textWidth;
    double offset = 0;
    if (m_alignment == AlignmentRight)
        offset = frame.width() - contentWidth;
    else if (m_alignment == AlignmentCenter)
        offset = frame.width() / 2.0 - contentWidth / 2.0;
    // Example, centred in width 200 with a 20-point icon and 100-point text: the offset is 100 −
    // 60 = 40. The icon sits at 40 with width 20, and the label at 62 with width 105. lround turns
    // 40.5 into 41.
    const int x = int(std::lround(offset));
    m_iconView->setFrame(QRect(x, 0, int(std::ceil(iconWidth)), frame.height()));
    m_textLabel->setFrame(QRect(x + int(std::ceil(iconWidth)) + m_iconLabelGap, 0, int(std::ceil(textWidth + 5)), frame.height()));
}

void KDAlignedContentView::setIconImage(const Image &image)
{
    m_iconView->setImage(image);
    realign();
}

void KDAlignedContentView::setText(const QString &text)
{
    m_textLabel->setText(text);
    realign();
}

void KDAlignedContentView::setAlignment(int alignment)
{
    m_alignment = alignment;
    realign();
}

void KDAlignedContentView::setFrame(const QRect &frame)
{
    // The base frame is set first so bounds() already has the new size when realign reads it.
    View::setFrame(frame);
    realign();
}

int KDAlignedContentView::getXOffsetForLabelSize(const QSizeF &labelSize) const
{
    // The gap counts here. For bounds 200, label 100 and icon 20, the content is 122 wide: the
    // offset is 39 centred, 78 right and 0 left. Content wider than the view gives a negative
    // offset, starting outside the left edge.
    const double contentWidth = labelSize.width() + m_iconView->image().size().width() + m_iconLabelGap;
    double offset = 0;
    if (m_alignment == AlignmentRight)
        offset = bounds().width() - contentWidth;
    else if (m_alignment == AlignmentCenter)
        offset = bounds().width() / 2.0 - contentWidth / 2.0;
    return int(std::lround(offset));
}

void KDAlignedContentView::realign()
{
    const double labelWidth = QFontMetricsF(m_textLabel->font()).horizontalAdvance(m_textLabel->text());
    // Rounded up so a fractional image width never narrows the icon view.
    const int iconWidth = int(std::ceil(m_iconView->image().size().width()));
    // Only the width of the given size affects the offset.
    const int x = getXOffsetForLabelSize(QSizeF(labelWidth, bounds().height()));
    const int height = bounds().height();
    m_iconView->setFrame(QRect(x, 0, iconWidth, height));
    // The label is exactly as wide as its rounded-up text, with no extra points.
    m_textLabel->setFrame(QRect(x + iconWidth + m_iconLabelGap, 0, int(std::ceil(labelWidth)), height));
}
