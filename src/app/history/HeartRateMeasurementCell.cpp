/*
 * Builds the card of one measurement. The card's views are created once in setup, styled from the
 * global sheet, and placed again by layoutSubviews whenever the size, the editing state or the
 * type text changes. setHeartRateMeasurement only fills the labels and the icon, then asks for a
 * new layout, so the layout decides whether the type line shows. Pressing and editing only change
 * the card's background colour and opacity through the shared Animator. A running highlight fade
 * is tracked by its id, so a new press can cancel it.
 */
#include "app/history/HeartRateMeasurementCell.h"

#include "app/tools/Tools.h"
#include "app/views/AttributedLabel.h"
#include "common/KDLocalization.h"
#include "common/KDUnitConverter.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "stylesheet/KDStyleSheet.h"

const QString HeartRateMeasurementCell::kReuseIdentifier = QStringLiteral("HeartRateMeasurementCell");
const QString HeartRateMeasurementCell::kTypeIconFormat = QStringLiteral("icn_%i_lightgrey.png");

namespace {
constexpr int kCardMarginY = 3;
constexpr int kFigureLeft = 10;
constexpr int kFigureWidth = 72;
constexpr int kUnitWidth = 36;
constexpr int kTextLeft = 122;
constexpr int kIconSize = 32;
constexpr int kIconMargin = 10;
constexpr int kDateHeight = 16;
constexpr qreal kMinimumDateFontSize = 9;
constexpr qreal kMinimumTypeFontSize = 11;
}

QColor HeartRateMeasurementCell::cardColor()
{
    return QColor::fromRgbF(0.975f, 0.980f, 0.990f);
}

QColor HeartRateMeasurementCell::cardBorderColor()
{
    return QColor::fromRgbF(0.804f, 0.807f, 0.817f);
}

QColor HeartRateMeasurementCell::highlightedCardColor()
{
    return QColor::fromRgbF(0.842f, 0.846f, 0.856f);
}

QColor HeartRateMeasurementCell::releasedCardColor()
{
    return QColor::fromRgbF(0.980f, 0.984f, 0.992f);
}

HeartRateMeasurementCell::HeartRateMeasurementCell(QWidget *parent) : TableViewCell(kReuseIdentifier, parent)
{
    setup();
}

HeartRateMeasurementCell::HeartRateMeasurementCell(const QRect &frame, QWidget *parent)
    : TableViewCell(kReuseIdentifier, parent)
{
    setup();
    setFrame(frame);
}

void HeartRateMeasurementCell::setup()
{
    setObjectName(QStringLiteral("HeartRateMeasurementCell"));
    setSelectionStyle(SelectionStyleNone);
    setBackgroundColor(Qt::transparent);
    // All of the card's views are children of one container. Its frame, colour and opacity then
    // apply to the whole card, and the content view only keeps the margins around it.
    m_containerView = new View(contentView());
    m_heartRateLabel = new AttributedLabel(m_containerView);
    m_bpmLabel = new Label(m_containerView);
    m_dateLabel = new Label(m_containerView);
    m_measurementTypeLabel = new Label(m_containerView);
    m_measurementTypeImage = new ImageView(m_containerView);
    for (QWidget *child : std::initializer_list<QWidget *>{m_heartRateLabel, m_bpmLabel, m_dateLabel,
                                                           m_measurementTypeLabel, m_measurementTypeImage})
        m_containerView->addSubview(child);
    contentView()->addSubview(m_containerView);

    m_containerView->setBackgroundColor(cardColor());
    m_containerView->setCornerRadius(10);
    m_containerView->setBorderWidth(1);
    m_containerView->setBorderColor(cardBorderColor());
    m_measurementTypeImage->setContentMode(ImageView::ScaleAspectFit);
    // Styling comes before the font-fitting settings, so the minimum sizes apply to the fonts the
    // sheet has chosen.
    applyStyle();
    // A long date (a locale with a long short format) is made smaller rather than cut.
    m_dateLabel->setAdjustsFontSizeToFitWidth(true);
    m_dateLabel->setMinimumFontSize(kMinimumDateFontSize);
    // So is the type beside the delete button, where the card is narrower.
    m_measurementTypeLabel->setAdjustsFontSizeToFitWidth(true);
    m_measurementTypeLabel->setMinimumFontSize(kMinimumTypeFontSize);
    // Gives the views their frames right away, so a cell outside a table shows a complete card
    // before any measurement is set.
    layoutSubviews();
}

void HeartRateMeasurementCell::applyStyle()
{
    // Fonts and label colours from the application's sheet.
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("HeartRateMeasurementCell");
    sheet->styleElementWithStyles(this, name);
    const std::pair<QObject *, const char *> outlets[] = {
        {m_containerView, "containerView"}, {m_dateLabel, "dateLabel"},
        {m_heartRateLabel, "heartRateLabel"}, {m_bpmLabel, "bpmLabel"},
        {m_measurementTypeImage, "measurementTypeImage"}, {m_measurementTypeLabel, "measurementTypeLabel"},
    };
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
}

void HeartRateMeasurementCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // The views are null until setup has made them, or once they are gone. Layout can be asked for
    // at those times, so it then does only the base work.
    if (!m_containerView)
        return;
    const QRect area = contentView()->rect();
    // For a content area of 320 by 62, the card is (10, 3, 300, 56). The figure takes (10, 0, 72,
    // 56), the unit (82, 28, 36, 20), and the icon (258, 12, 32, 32).
    m_containerView->setFrame(area.adjusted(kCardInset, kCardMarginY, -kCardInset, -kCardMarginY));
    const int w = m_containerView->width();
    const int h = m_containerView->height();
    m_heartRateLabel->setFrame(QRect(kFigureLeft, 0, kFigureWidth, h));
    // The unit sits on the figure's lower half.
    m_bpmLabel->setFrame(QRect(kFigureLeft + kFigureWidth, h / 2, kUnitWidth, h / 2 - 8));
    const int iconLeft = w - kIconMargin - kIconSize;
    m_measurementTypeImage->setFrame(QRect(iconLeft, (h - kIconSize) / 2, kIconSize, kIconSize));
    // While the row offers its delete button the card is narrower: the type icon gives its place to
    // the date and type (the type still reads in words).
    m_measurementTypeImage->setHidden(isEditing());
    // In the same 300-point card, the text runs from 122 to 252 (130 points wide). While editing,
    // it runs to 290 (168 points). Width is clamped at 0 when the card is very narrow.
    const int textRight = isEditing() ? w - kIconMargin : iconLeft - 6;
    const int textWidth = std::max(0, textRight - kTextLeft);
    // A measurement without a type (a fresh one) has no type line: its date stands alone in the
    // middle of the card instead of above an empty line.
    const bool typed = !m_measurementTypeLabel->text().isEmpty();
    m_measurementTypeLabel->setHidden(!typed);
    // With a type, the date sits at y = 8 above the type line at y = 26. Without one, the date is
    // centred: (56 − 16) / 2 = 20.
    m_dateLabel->setFrame(QRect(kTextLeft, typed ? 8 : (h - kDateHeight) / 2, textWidth, kDateHeight));
    m_measurementTypeLabel->setFrame(QRect(kTextLeft, 26, textWidth, 20));
}

void HeartRateMeasurementCell::setHeartRateMeasurement(const KDDatabaseHeartRateMeasurement::Ptr &measurement)
{
    // A null measurement leaves the card's current text untouched.
    if (!measurement)
        return;
    const QDateTime date = measurement->date();
    // An invalid date gives an empty date line rather than a time computed from an invalid value.
    m_dateLabel->setText(date.isValid() ? KDUnitConverter::getShortDateAndTimeStringFromUnixTimestampSeconds(date.toSecsSinceEpoch())
                                        : QString());
    // A missing rate is shown as 0. The figure is styled at the size of the label's current font,
    // which the sheet has set.
    m_heartRateLabel->setAttributedText(Tools::styledAttributedStringWithHeartRateValue(
        measurement->heartRateValue().value_or(0), float(Font::size(m_heartRateLabel->font()))));
    const int type = measurement->measurementType().value_or(0);
    // A missing type is treated as 0, both for the icon name built from kTypeIconFormat and for
    // the type title.
    m_measurementTypeImage->setImage(Image::named(Format::formatOr(kTypeIconFormat, {type}, QString())));
    // The unit is uppercased with the device's locale, so locale-specific casing rules apply.
    m_bpmLabel->setText(DeviceProfile::current().locale.toUpper(
        KDLocalization::sharedLocalization().localizedStringWithKey(QStringLiteral("bpm"), QStringLiteral("unit beats per minute"))));
    m_measurementTypeLabel->setText(Tools::titleForMeasurementType(type));
    // Layout runs last because it hides or shows the type line and moves the date based on the
    // type text set just above.
    layoutSubviews();
}

void HeartRateMeasurementCell::setHighlighted(bool highlighted, bool animated)
{
    TableViewCell::setHighlighted(highlighted, animated);
    if (!m_containerView)
        return;
    // A fade still running from an earlier release is cancelled first. Otherwise it could repaint
    // the card after this change. An id of 0 means no fade is running.
    if (m_highlightAnimation) {
        Animator::shared().cancel(m_highlightAnimation);
        m_highlightAnimation = 0;
    }
    // Pressing darkens the card at once, with no animation.
    if (highlighted) {
        m_containerView->setBackgroundColor(highlightedCardColor());
        return;
    }
    QPointer<View> card = m_containerView;
    // Releasing fades the card to the released colour over kHighlightFadeDuration, and the fade's
    // id is kept so the next press can cancel it.
    m_highlightAnimation = Animator::animate(kHighlightFadeDuration, [&] { card->setBackgroundColor(releasedCardColor()); });
}

void HeartRateMeasurementCell::setEditing(bool editing, bool animated)
{
    TableViewCell::setEditing(editing, animated);
    if (!m_containerView)
        return;
    QPointer<View> card = m_containerView;
    // Fades the whole card, with all its labels, to kEditingOpacity while the delete button is
    // offered, and back to full opacity when editing ends.
    Animator::animate(kEditingFadeDuration, [&] { card->setAlpha(editing ? kEditingOpacity : 1.0); });
}
