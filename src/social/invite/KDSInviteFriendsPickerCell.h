#pragma once
// One friend's row in the invitation picker (reuse identifier "KDSFriendsPickerCell"): the
// friend's picture, the name in bold with the first name in regular weight (plain text, never
// markup), and a 52 x 52 checkbox on the right that shows whether the friend is chosen. Main thread.
#include "platform/ui/TableViewCell.h"

class ImageView;

class KDSInviteFriendsPickerCell : public TableViewCell {
    Q_OBJECT
public:
    static const QString kReuseIdentifier; // "KDSFriendsPickerCell"
    static const QString kCheckedImageName;   // "socialResources.bundle/checkbox-filled.png"
    static const QString kUncheckedImageName; // "socialResources.bundle/checkbox-empty.png"
    static const QString kPlaceholderImageName; // "socialResources.bundle/profile-placeholder.png"

    explicit KDSInviteFriendsPickerCell(QWidget *parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    void setName(const QString &name, const QString &firstName);
    QString name() const { return m_name; }
    ImageView *pictureView() const { return m_picture; }
    ImageView *checkboxView() const { return m_checkbox; }

    void prepareForReuse() override;

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;

private:
    ImageView *m_picture;
    ImageView *m_checkbox;
    QString m_name;
    QString m_firstName;
    bool m_checked = false;
};
