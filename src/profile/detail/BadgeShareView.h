#pragma once
// The share bar of the badge detail: "SHARE IT" and the Facebook, Twitter and mail buttons. A
// button's press goes to the delegate; a button marked shared stays selected for the bar's life.
// Main thread only; the delegate is not owned.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

#include <QPointer>

class BadgeShareView;

extern const int KDMBadgeShareViewIndexFacebookButton; // 0
extern const int KDMBadgeShareViewIndexTwitterButton;  // 1
extern const int KDMBadgeShareViewIndexMailButton;     // 2

class BadgeShareViewDelegate {
public:
    virtual ~BadgeShareViewDelegate() = default;
    virtual void badgeShareViewDidFacebookButtonClicked(BadgeShareView *view) = 0;
    virtual void badgeShareViewDidTwitterButtonClicked(BadgeShareView *view) = 0;
    virtual void badgeShareViewDidMailButtonClicked(BadgeShareView *view) = 0;
};

class BadgeShareView : public View {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;

    explicit BadgeShareView(QWidget *parent = nullptr);

    BadgeShareViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(BadgeShareViewDelegate *delegate) { m_delegate.set(delegate); }

    Label *shareITLabel() const { return m_shareITLabel; }
    Button *facebookButton() const { return m_facebookButton; }
    Button *twitterButton() const { return m_twitterButton; }
    Button *mailButton() const { return m_mailButton; }

    void shareFacebookButtonClicked();
    void shareTwitterButtonClicked();
    void shareMailButtonClicked();
    // Marks the button of that index shared (selected); other indexes do nothing.
    void setSharedStateOnButtonWithIndex(int index);

protected:
    void layoutSubviews() override;

private:
    Button *makeButton(const QString &imageName, void (BadgeShareView::*action)());

    WeakDelegate<BadgeShareViewDelegate> m_delegate;
    QPointer<Label> m_shareITLabel;
    QPointer<Button> m_facebookButton;
    QPointer<Button> m_twitterButton;
    QPointer<Button> m_mailButton;
};
