#pragma once
// The profile library's screen for a user without an account: "You are not logged in", a short
// text and a button that asks the delegate to lead the user to logging in. Main thread only; the
// delegate (the session module) is not owned.
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

#include <QPointer>

class KDMNotLoggedInViewController;

class KDMNotLoggedInViewControllerDelegate {
public:
    virtual ~KDMNotLoggedInViewControllerDelegate() = default;
    virtual void notLoggedInViewControllerloginOrSingupButtonPressed(KDMNotLoggedInViewController *controller) = 0;
};

class KDMNotLoggedInViewController : public ViewController {
    Q_OBJECT
public:
    static const QString kStoryboardIdentifier; // "KDMNotLoggedInViewController"
    static const QString kButtonImageName;      // "me_button_green.png"

    explicit KDMNotLoggedInViewController(QObject *parent = nullptr) : ViewController(parent) {}

    KDMNotLoggedInViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(KDMNotLoggedInViewControllerDelegate *delegate) { m_delegate.set(delegate); }

    Label *titleLabel() const { return m_titleLabel; }
    ImageView *userImageView() const { return m_userImageView; }
    Label *descriptionTextView() const { return m_descriptionTextView; }
    Button *loginOrSingupButton() const { return m_loginOrSingupButton; }

    void loginOrSignupButtonPressed();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void localizeUI();

    WeakDelegate<KDMNotLoggedInViewControllerDelegate> m_delegate;
    QPointer<Label> m_titleLabel;
    QPointer<ImageView> m_userImageView;
    QPointer<Label> m_descriptionTextView;
    QPointer<Button> m_loginOrSingupButton;
};
