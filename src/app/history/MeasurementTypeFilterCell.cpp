/*
 * Draws one filter button: type 0 gets an upper-cased, localized "Show all" title and no icon, and
 * any other type gets an icon chosen by its type number and no title. The collection drives the
 * cell through setSelected and setHighlighted. Both of these, like setCellType, end in showLook,
 * which switches the icon file and the text colour between the normal and the selected look. The
 * look follows "selected or highlighted", so a pressed but unselected button already turns white.
 * The pressed background is installed once, in the constructor, as the selected background view.
 */
#include "app/history/MeasurementTypeFilterCell.h"

#include "common/KDLocalization.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

const QString MeasurementTypeFilterCell::kReuseIdentifier = QStringLiteral("MeasurementTypeFilterCell");
const QString MeasurementTypeFilterCell::kNormalIconFormat = QStringLiteral("icn_%i_darkgrey.png");
const QString MeasurementTypeFilterCell::kSelectedIconFormat = QStringLiteral("icn_%i_white.png");
const QString MeasurementTypeFilterCell::kSelectedBackgroundImageName = QStringLiteral("btn_pressed_bg.png");

QColor MeasurementTypeFilterCell::labelColor()
{
    return QColor::fromRgbF(0.471f, 0.490f, 0.522f);
}

MeasurementTypeFilterCell::MeasurementTypeFilterCell(QWidget *parent) : CollectionViewCell(parent)
{
    setObjectName(QStringLiteral("MeasurementTypeFilterCell"));
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    m_imageView = new ImageView(contentView());
    m_imageView->setContentMode(ImageView::Center);
    m_label = new Label(contentView());
    m_label->setFont(Font::boldSystemFont(15));
    m_label->setTextAlignment(Qt::AlignHCenter);
    m_label->setNumberOfLines(3);
    m_label->setTextColor(labelColor());
    m_label->setBackgroundColor(Qt::transparent);
    contentView()->addSubview(m_imageView);
    contentView()->addSubview(m_label);
    setSelectedBackgroundView(new ImageView(Image::named(kSelectedBackgroundImageName), nullptr));
}

void MeasurementTypeFilterCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    // The QPointer nulls itself when the image view is destroyed, so a layout pass without it does
    // nothing; the label is only placed when the image view exists.
    if (!m_imageView)
        return;
    m_imageView->setFrame(contentView()->rect());
    // The label spans the content width less kLabelInset on each side. In a 107-point-wide cell
    // that leaves 67 points for up to three centred lines, while the icon is centred on the whole
    // cell.
    m_label->setFrame(contentView()->rect().adjusted(kLabelInset, 0, -kLabelInset, 0));
}

void MeasurementTypeFilterCell::setCellType(int type)
{
    m_cellType = type;
    // Type 0 clears any icon a reused cell kept from another type. Other types clear the title
    // here and get their icon from showLook below.
    if (type == 0) {
        m_label->setText(DeviceProfile::current().locale.toUpper(KDLocalization::sharedLocalization().localizedStringWithKey(
            QStringLiteral("Show all"),
            QStringLiteral("By clicking this button every single heart rate measurement (resting, maximum, after sport,...) "
                           "will be visible."))));
        m_imageView->setImage(Image());
    } else {
        m_label->setText(QString());
    }
    // Reapplies the current look, so a reused cell shows the icon and colour that fit its new type
    // and state.
    showLook(isSelected() || isHighlighted());
}

void MeasurementTypeFilterCell::setSelected(bool selected)
{
    CollectionViewCell::setSelected(selected);
    // Selection alone does not decide the look: a cell that is still highlighted keeps the white
    // look after it is deselected.
    showLook(selected || isHighlighted());
}

void MeasurementTypeFilterCell::setHighlighted(bool highlighted)
{
    CollectionViewCell::setHighlighted(highlighted);
    showLook(highlighted || isSelected());
}

void MeasurementTypeFilterCell::showLook(bool selected)
{
    // The look is recorded before the guard, so showsSelectedLook reflects the last request even
    // when there are no views to update.
    m_selectedLook = selected;
    if (!m_imageView)
        return;
    // "Show all" has a title and no icon.
    if (m_cellType != 0)
        m_imageView->setImage(Image::named(Format::formatOr(selected ? kSelectedIconFormat : kNormalIconFormat, {m_cellType}, QString())));
    m_label->setTextColor(selected ? QColor(Qt::white) : labelColor());
}
