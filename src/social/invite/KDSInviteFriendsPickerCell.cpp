/*
 * Lays out and paints one friend row. The picture and the checkbox are image views placed in
 * layoutSubviews, while the name is drawn by hand in paintEvent as up to three runs of bold and
 * regular text that share the space between them. setChecked swaps the checkbox image, and
 * prepareForReuse returns a row to the placeholder picture, no name and unchecked.
 */
#include "social/invite/KDSInviteFriendsPickerCell.h"

#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"

#include <QFontMetrics>
#include <QPainter>

const QString KDSInviteFriendsPickerCell::kReuseIdentifier = QStringLiteral("KDSFriendsPickerCell");
const QString KDSInviteFriendsPickerCell::kCheckedImageName = QStringLiteral("socialResources.bundle/checkbox-filled.png");
const QString KDSInviteFriendsPickerCell::kUncheckedImageName = QStringLiteral("socialResources.bundle/checkbox-empty.png");
const QString KDSInviteFriendsPickerCell::kPlaceholderImageName = QStringLiteral("socialResources.bundle/profile-placeholder.png");

namespace {
constexpr int kAccessorySize = 52;
constexpr int kPictureSize = 40;
constexpr int kMargin = 6;
}

KDSInviteFriendsPickerCell::KDSInviteFriendsPickerCell(QWidget *parent)
    : TableViewCell(kReuseIdentifier, parent)
    , m_picture(new ImageView(contentView()))
    , m_checkbox(new ImageView(this))
{
    setBackgroundColor(Qt::white);
    setSelectionStyle(SelectionStyleNone);
    m_picture->setContentMode(ImageView::ScaleAspectFill);
    m_picture->setCornerRadius(3);
    m_picture->setImage(Image::named(kPlaceholderImageName));
    m_checkbox->setContentMode(ImageView::Center);
    m_checkbox->setUserInteractionEnabled(false);
    // This sets the unchecked image from the start, because m_checked alone does not show one.
    setChecked(false);
}

void KDSInviteFriendsPickerCell::setChecked(bool checked)
{
    m_checked = checked;
    m_checkbox->setImage(Image::named(checked ? kCheckedImageName : kUncheckedImageName));
}

void KDSInviteFriendsPickerCell::setName(const QString &name, const QString &firstName)
{
    m_name = name;
    m_firstName = firstName;
    update();
}

void KDSInviteFriendsPickerCell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    // Without these resets, a reused row would show the previous friend's picture, name or check.
    m_picture->setImage(Image::named(kPlaceholderImageName));
    setName(QString(), QString());
    setChecked(false);
}

void KDSInviteFriendsPickerCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const QRect bounds = this->bounds();
    // Example: a 60-point row puts the picture at y 10 and the checkbox at y 4, flush with the
    // right edge.
    m_picture->setFrame(QRect(kMargin, (bounds.height() - kPictureSize) / 2, kPictureSize, kPictureSize));
    m_checkbox->setFrame(QRect(bounds.width() - kAccessorySize, (bounds.height() - kAccessorySize) / 2, kAccessorySize, kAccessorySize));
}

void KDSInviteFriendsPickerCell::paintEvent(QPaintEvent *event)
{
    TableViewCell::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int left = kMargin * 2 + kPictureSize;
    // The text starts right of the picture (6 + 40 + 6 = 52) and ends where the checkbox begins.
    const QRect area(left, 0, width() - left - kAccessorySize, height());
    const QFont bold = Font::boldSystemFont(17);
    const QFont regular = Font::systemFont(17);
    // The part that equals the first name in regular weight, the rest in bold.
    const qsizetype at = m_firstName.isEmpty() ? -1 : m_name.indexOf(m_firstName);
    // Only the first occurrence counts. The name "Ann Lee" with the first name "Ann" gives an
    // empty bold run, "Ann" in regular and " Lee" in bold. A first name that is empty or not in
    // the name leaves one bold run.
    const QList<std::pair<QString, QFont>> runs = at < 0 ? QList<std::pair<QString, QFont>>{{m_name, bold}}
                                                        : QList<std::pair<QString, QFont>>{{m_name.left(at), bold},
                                                                                           {m_firstName, regular},
                                                                                           {m_name.mid(at + m_firstName.size()), bold}};
    painter.setPen(QColor(20, 24, 35));
    int x = area.left();
    for (const auto &[text, font] : runs) {
        if (text.isEmpty())
            continue;
        const QFontMetrics metrics(font);
        // Each run is elided to the width still left, and std::max keeps that width from going
        // negative once x passes the right edge.
        const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, area.right() - x));
        painter.setFont(font);
        painter.drawText(QRect(x, area.top(), area.right() - x, area.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        x += metrics.horizontalAdvance(shown);
        // After an elided run nothing more is drawn, so the ellipsis ends the name.
        if (shown != text)
            break;
    }
}
