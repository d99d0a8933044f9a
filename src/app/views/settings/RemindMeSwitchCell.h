#pragma once
// The reminder screen's one row: the reminder icon, "Remind Me" and the on/off switch, on the
// settings card, with the card's outer rim ("table_outer", stretched between caps of 15 points)
// laid over the row in the frame of `backgroundImageView` once the cell is first laid out.
//
// The rim passes clicks through, so the switch keeps its own. Main thread only; the cell owns its
// views.
#include "app/views/settings/SettingsTableCell.h"
#include "platform/ui/Switch.h"

#include <QPointer>


class RemindMeSwitchCell : public SettingsTableCell {
    Q_OBJECT
public:
    static const QString kOuterImageName; // "table_outer.png"
    static constexpr double kOuterImageCapInset = 15;

    explicit RemindMeSwitchCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    Label *remindLabel() const { return m_remindLabel; }
    Switch *remindMeSwitch() const { return m_remindMeSwitch; }
    ImageView *backgroundImageView() const { return m_backgroundImageView; }
    // The rim over the row; null until the first layout.
    ImageView *outerImageView() const { return m_outerImageView; }

protected:
    void layoutSubviews() override;

private:
    QPointer<Label> m_remindLabel;
    QPointer<Switch> m_remindMeSwitch;
    QPointer<ImageView> m_backgroundImageView;
    QPointer<ImageView> m_outerImageView;
};
