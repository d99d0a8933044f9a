#pragma once
// The header of a badge category in the grid: the category's icon and title, and at the right
// either the progress ("3/12 BADGES", action type 0) or a button that offers the category's
// application (1 "DOWNLOAD", 2 "OPEN"), whose taps go to the delegate. Main thread only; the
// delegate is not owned.
#include "platform/ui/Button.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WeakDelegate.h"
#include "profile/gamification/KDMGamificationDataCategory.h"

#include <QPointer>

class BadgeCollectionViewHeaderView;

class BadgeCollectionViewHeaderViewDelegate {
public:
    virtual ~BadgeCollectionViewHeaderViewDelegate() = default;
    virtual void downloadButtonTappedInHeaderView(BadgeCollectionViewHeaderView *headerView) = 0;
    virtual void openButtonTappedInHeaderView(BadgeCollectionViewHeaderView *headerView) = 0;
};

class BadgeCollectionViewHeaderView : public CollectionReusableView {
    Q_OBJECT
public:
    static const QString kReuseIdentifier; // "BadgeCollectionViewHeaderIdentifer"
    static const QString kDownloadButtonImageName; // "me_download_button.png"
    static constexpr int kHeight = 38;
    enum ActionType { Progress = 0, Download = 1, Open = 2 };

    explicit BadgeCollectionViewHeaderView(QWidget *parent = nullptr);

    KDMGamificationDataCategory::Ptr category() const { return m_category; }
    void setCategory(const KDMGamificationDataCategory::Ptr &category) { m_category = category; }
    BadgeCollectionViewHeaderViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(BadgeCollectionViewHeaderViewDelegate *delegate) { m_delegate.set(delegate); }
    int headerViewActionType() const { return m_headerViewActionType; }
    void setHeaderViewActionType(int type);

    Label *titleLabel() const { return m_titleLabel; }
    ImageView *titleImageView() const { return m_titleImageView; }
    Label *progressLabel() const { return m_progressLabel; }
    Button *downloadButton() const { return m_downloadButton; }

    // The button's action.
    void downloadButtonTapped();

protected:
    void layoutSubviews() override;

private:
    KDMGamificationDataCategory::Ptr m_category;
    WeakDelegate<BadgeCollectionViewHeaderViewDelegate> m_delegate;
    int m_headerViewActionType = Progress;
    QPointer<Label> m_titleLabel;
    QPointer<ImageView> m_titleImageView;
    QPointer<Label> m_progressLabel;
    QPointer<Button> m_downloadButton;
};
