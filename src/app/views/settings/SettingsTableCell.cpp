/*
 * Builds one row of the settings table on top of KDUTableBaseCell. The constructor loads the edge
 * images, puts a rounded fill view behind everything else in the background view with the divider
 * kept in front, creates the icon, title, time label and disclosure arrow (the last two hidden),
 * styles the labels from the global sheet and lays out once. Every layoutSubviews call recomputes
 * the fill, card and edge-shade frames from the cell's place in its section. It then stacks the
 * visible content from the right edge leftwards, so the title gets whatever width is left.
 * SettingsTableViewController sets the hidden flags before it asks for layout.
 */
#include "app/views/settings/SettingsTableCell.h"

#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "stylesheet/KDStyleSheet.h"

const QString SettingsTableCell::kLeftShadowImageName = QStringLiteral("hr_table_shadow_left");
const QString SettingsTableCell::kRightShadowImageName = QStringLiteral("hr_table_shadow_right");
const QString SettingsTableCell::kTopImageName = QStringLiteral("hr_table_top");
const QString SettingsTableCell::kBottomImageName = QStringLiteral("hr_table_bottom");
const QString SettingsTableCell::kDisclosureImageName = QStringLiteral("icn_settings_disclosure");

namespace {
constexpr int kIconSize = 24;
constexpr int kIconLeft = 10;
constexpr int kTitleLeft = 44;
constexpr int kTimeWidth = 64;
constexpr int kDisclosureWidth = 8;
constexpr int kDisclosureHeight = 13;
constexpr int kDisclosureRight = 12;
constexpr int kGap = 8;
constexpr int kCardTop = 5;
constexpr int kCardBottomMargin = 2;
constexpr int kCardRadius = 7;
}

QColor SettingsTableCell::fillColor()
{
    return QColor::fromRgbF(0.93f, 0.94f, 0.96f, 1.0f);
}

SettingsTableCell::SettingsTableCell(const QString &reuseIdentifier, QWidget *parent)
    : KDUTableBaseCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("SettingsTableCell"));
    setLeftShadowImage(Image::named(kLeftShadowImageName));
    setRightShadowImage(Image::named(kRightShadowImageName));
    setTopImage(Image::named(kTopImageName));
    setBottomImage(Image::named(kBottomImageName));

    m_backgroundColorView = new View();
    m_backgroundColorView->setObjectName(QStringLiteral("SettingsTableCell.backgroundColorView"));
    m_backgroundColorView->setBackgroundColor(fillColor());
    m_backgroundColorView->setUserInteractionEnabled(false);
    // Rounded like the card in front of it, so that no square corner shows beside the card's.
    m_backgroundColorView->setCornerRadius(kCardRadius);
    backgroundView()->addSubview(m_backgroundColorView);
    // Sending the fill to the back and then raising the divider keeps the divider line visible on
    // top of the fill.
    backgroundView()->sendSubviewToBack(m_backgroundColorView);
    backgroundView()->bringSubviewToFront(dividerView());
    setCardColor(fillColor());

    m_settingImageView = new ImageView(contentView());
    m_settingImageView->setContentMode(ImageView::Center);
    m_settingLabel = new Label(contentView());
    m_settingLabel->setFont(Font::boldSystemFont(15));
    m_timeLabel = new Label(contentView());
    m_timeLabel->setFont(Font::systemFont(15));
    m_timeLabel->setTextAlignment(Qt::AlignRight);
    // The time label and arrow start hidden. A hidden one takes no room in layoutSubviews, so on
    // most rows the title runs to the right edge.
    m_timeLabel->setHidden(true);
    m_disclosureImageView = new ImageView(Image::named(kDisclosureImageName), contentView());
    m_disclosureImageView->setContentMode(ImageView::Center);
    m_disclosureImageView->setHidden(true);

    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("SettingsTableCell");
    // Only the two labels get sheet styles; the image views are not styled.
    const std::pair<QObject *, const char *> outlets[] = {
        {m_settingLabel, "settingLabel"},
        {m_timeLabel, "timeLabel"},
    };
    // Each key is the cell name, a dot and the outlet name, e.g. "SettingsTableCell.timeLabel" for
    // m_timeLabel.
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
    // All subviews exist by now, so this first pass gets past the null check at the top of
    // layoutSubviews and gives every view a frame.
    layoutSubviews();
}

std::optional<QRect> SettingsTableCell::backgroundColorFrame(int cellType, int height)
{
    // x 13 and width 293 are fixed. First and Single rows start 6 down, Last loses 3 at the bottom
    // and Single loses 6. For example, a Single row 38 high gets (13, 6, 293, 32) and a Last row
    // 41 high gets (13, 0, 293, 38).
    switch (cellType) {
    case Middle:
        return QRect(13, 0, 293, height);
    case First:
        return QRect(13, 6, 293, height);
    case Last:
        return QRect(13, 0, 293, height - 3);
    case Single:
        return QRect(13, 6, 293, height - 6);
    default:
        return std::nullopt;
    }
}

void SettingsTableCell::layoutSubviews()
{
    KDUTableBaseCell::layoutSubviews();
    if (!m_backgroundColorView)
        return; // still constructing
    // For a type with no frame, the fill keeps whatever frame it had before.
    if (const std::optional<QRect> frame = backgroundColorFrame(cellType(), height()))
        m_backgroundColorView->setFrame(*frame);
    // The card starts just above the fill of a first row and ends just below that of a last one
    // (with the fill of a single row), so that sections stand apart.
    const bool first = cellType() == First || cellType() == Single;
    const bool last = cellType() == Last || cellType() == Single;
    const int top = first ? kCardTop : 0;
    // Only Last trims the bottom; Single keeps the full height. A Single row 38 high gets a card
    // from 5 to 38 (33 high), and a Last row 41 high gets one from 0 to 39. qMax keeps the height
    // at 0 when the cell is shorter than the top.
    const int bottom = cellType() == Last ? height() - kCardBottomMargin : height();
    cardView()->setFrame(QRect(cardView()->x(), top, cardView()->width(), qMax(0, bottom - top)));
    // The edge shades run along the card's straight sides only, and the line under a row is only
    // drawn where another row follows.
    const int shadeTop = first ? top + kCardRadius : 0;
    // The shades stop a corner radius short of a rounded end. A Single row 38 high gets shades
    // from 12 to 31, while a Middle row's shades span its full height.
    const int shadeBottom = last ? bottom - kCardRadius : height();
    for (ImageView *shade : {leftShadowImageView(), rightShadowImageView()})
        shade->setFrame(QRect(shade->x(), shadeTop, shade->width(), qMax(0, shadeBottom - shadeTop)));
    // Last and Single rows hide the divider.
    dividerView()->setHidden(last);

    const QRect area = contentView()->bounds();
    const int middle = area.height() / 2;
    m_settingImageView->setFrame(QRect(kIconLeft, middle - kIconSize / 2, kIconSize, kIconSize));
    // The stack is built leftwards from the right edge. With a content width of 300 and both
    // extras shown, the arrow sits at 280 (8 wide), the time label at 208 (64 wide), and the title
    // runs from 44 with width 156.
    int right = area.width();
    if (!m_disclosureImageView->isHidden()) {
        right -= kDisclosureRight + kDisclosureWidth;
        m_disclosureImageView->setFrame(QRect(right, middle - kDisclosureHeight / 2, kDisclosureWidth, kDisclosureHeight));
        right -= kGap;
    }
    if (!m_timeLabel->isHidden()) {
        right -= kTimeWidth;
        m_timeLabel->setFrame(QRect(right, 0, kTimeWidth, area.height()));
        right -= kGap;
    }
    m_settingLabel->setFrame(QRect(kTitleLeft, 0, qMax(0, right - kTitleLeft), area.height()));
}
