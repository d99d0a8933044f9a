/*
 * Builds a 38-point header bar with an icon, a title, a right-aligned progress label and a button.
 * setHeaderViewActionType chooses which of the last two shows and takes the button's title from
 * localization; layoutSubviews then ends the title before whichever is shown. A tap reaches
 * downloadButtonTapped, which sends the delegate the call that matches the current type.
 */
#include "profile/badges/BadgeCollectionViewHeaderView.h"

#include "common/KDLocalization.h"
#include "platform/ui/Font.h"

#include <QFontMetrics>

#include <algorithm>

const QString BadgeCollectionViewHeaderView::kReuseIdentifier = QStringLiteral("BadgeCollectionViewHeaderIdentifer");
const QString BadgeCollectionViewHeaderView::kDownloadButtonImageName = QStringLiteral("me_download_button.png");

namespace {
const QString kHeaderFontName = QStringLiteral("ChaletComprime-CologneSixty");
}

BadgeCollectionViewHeaderView::BadgeCollectionViewHeaderView(QWidget *parent)
    : CollectionReusableView(parent)
{
    setBackgroundColor(QColor(0x42, 0x49, 0x4d));
    m_titleImageView = new ImageView(this);
    m_titleImageView->setContentMode(ImageView::ScaleAspectFit);
    m_titleLabel = new Label(this);
    m_titleLabel->setFont(Font::named(kHeaderFontName, 17));
    m_titleLabel->setTextColor(Qt::white);
    m_progressLabel = new Label(this);
    m_progressLabel->setFont(Font::named(kHeaderFontName, 15));
    m_progressLabel->setTextColor(QColor(0xd0, 0xd4, 0xd8));
    m_progressLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_downloadButton = new Button(this);
    // Ten-point end caps keep the picture's ends unstretched as the button widens for longer
    // titles.
    m_downloadButton->setBackgroundImage(Image::named(kDownloadButtonImageName).stretchableImageWithLeftCapWidth(10, 10));
    m_downloadButton->setTitleColor(Qt::white);
    m_downloadButton->setFont(Font::named(kHeaderFontName, 14));
    m_downloadButton->addAction([this] { downloadButtonTapped(); });
    // Set before the frame so the header starts with the progress label shown and the button
    // hidden.
    setHeaderViewActionType(Progress);
    setFrame(QRect(0, 0, 320, kHeight));
}

void BadgeCollectionViewHeaderView::layoutSubviews()
{
    CollectionReusableView::layoutSubviews();
    const int w = width();
    const int h = height();
    // The icon is a 26-point square, vertically centred: in a 38-point header it starts at y 6.
    m_titleImageView->setFrame(QRect(8, (h - 26) / 2, 26, 26));
    const int right = w - 8;
    // The button keeps 10 points of room on each side of its title, whatever the language.
    const int buttonWidth = std::max(84, QFontMetrics(m_downloadButton->font()).horizontalAdvance(m_downloadButton->title()) + 20);
    m_downloadButton->setFrame(QRect(right - buttonWidth, (h - 26) / 2, buttonWidth, 26));
    // Laid out whether shown or hidden: 110 wide, ending 8 points from the right edge.
    m_progressLabel->setFrame(QRect(right - 110, 0, 110, h));
    const int titleRight = m_headerViewActionType == Progress ? right - 110 : right - buttonWidth;
    // In a 320-point header showing progress, right is 312 and titleRight 202, so the title starts
    // at x 42 and is 152 wide; a negative width becomes 0.
    m_titleLabel->setFrame(QRect(42, 0, std::max(0, titleRight - 8 - 42), h));
}

void BadgeCollectionViewHeaderView::setHeaderViewActionType(int type)
{
    m_headerViewActionType = type;
    m_downloadButton->setHidden(type == Progress);
    m_progressLabel->setHidden(type != Progress);
    // For Progress the button keeps its old title, since it is hidden.
    if (type == Download)
        m_downloadButton->setTitle(KDLocalization::sharedLocalization().localizedStringWithKey(QStringLiteral("Download"), QString()).toUpper());
    else if (type == Open)
        m_downloadButton->setTitle(KDLocalization::sharedLocalization().localizedStringWithKey(QStringLiteral("Open"), QString()).toUpper());
    // The title's width depends on the type, and the button's width on its new title.
    setNeedsLayout();
}

void BadgeCollectionViewHeaderView::downloadButtonTapped()
{
    // With no delegate, or with the Progress type, a tap does nothing.
    if (!m_delegate)
        return;
    if (m_headerViewActionType == Open)
        m_delegate->openButtonTappedInHeaderView(this);
    else if (m_headerViewActionType == Download)
        m_delegate->downloadButtonTappedInHeaderView(this);
}
