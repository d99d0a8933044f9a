#pragma once
// The start screen of the account flow: the title picture and four choices: "Sign up with
// Facebook", "Sign up with Email", "I have an Account" (large buttons) and "Remind Me Later". Each
// choice goes to the register delegate (the flow); the remind-later choice reaches it on a later
// turn of the main queue, after the tap has been handled, and starts the spinner when the terms are
// already accepted (the flow is about to end).
//
// Main thread only. The screen owns its views; the delegate is not owned.
#include "database/KDDatabaseUser.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "profile/login/KDLoginStartViewControllerDelegate.h"
#include "profile/views/KDLargeButton.h"

#include <QColor>
#include <QPointer>

class KDLoginStartViewController : public ViewController {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor WRITE setButtonTextColor)
    Q_PROPERTY(bool hideLinesBetweenBigButtons READ hideLinesBetweenBigButtons WRITE setHideLinesBetweenBigButtons)
    Q_PROPERTY(Button *ltButton READ ltButton)

public:
    // Heights of the large-button places (each as wide as the screen).
    static constexpr int kLargeButtonHeight = 68;

    explicit KDLoginStartViewController(const KDDatabaseUser::Ptr &user, QObject *parent = nullptr);

    KDLoginStartViewControllerDelegate *registerDelegate() const { return m_registerDelegate.get(); }
    void setRegisterDelegate(KDLoginStartViewControllerDelegate *delegate) { m_registerDelegate.set(delegate); }
    KDDatabaseUser::Ptr user() const { return m_user; }

    // ---- Appearance, handed over by the flow before the view loads ----
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    QColor buttonTextColor() const { return m_buttonTextColor; }
    void setButtonTextColor(const QColor &color) { m_buttonTextColor = color; }
    bool hideLinesBetweenBigButtons() const { return m_hideLinesBetweenBigButtons; }
    void setHideLinesBetweenBigButtons(bool hide);
    struct ButtonImages {
        Image bigButtonBackgroundImageNormal;
        Image bigButtonBackgroundImagePressed;
        Image smallButtonBackgroundImageNormal;
        Image smallButtonBackgroundImagePressed;
        Image facebookIconImage;
        Image emailIconImage;
        Image loginIconImage;
        Image laterIconImage;
    };
    void setButtonImages(const ButtonImages &images) { m_images = images; }
    const ButtonImages &buttonImages() const { return m_images; }

    // ---- Actions ----
    void registerFacebookButtonClicked();
    void registerEmailButtonClicked();
    void loginButtonButtonClicked();
    void laterButtonClicked();

    // ---- Views ----
    ImageView *titleImageView();
    View *registerFacebookButton() const { return m_registerFacebookButton; }
    View *registerEmailButton() const { return m_registerEmailButton; }
    View *loginButton() const { return m_loginButton; }
    View *separator1() const { return m_separator1; }
    View *separator2() const { return m_separator2; }
    KDLargeButton *fbButton() const { return m_fbButton; }
    KDLargeButton *emailButton() const { return m_emailButton; }
    KDLargeButton *lgButton() const { return m_lgButton; }
    Button *ltButton() const { return m_ltButton; }
    ActivityIndicatorView *activityIndicator() const { return m_activityIndicator; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    KDLargeButton *makeLargeButton(View *place, const Image &icon, void (KDLoginStartViewController::*action)());

    QPointer<ImageView> m_titleImageView;
    QPointer<View> m_registerFacebookButton;
    QPointer<View> m_registerEmailButton;
    QPointer<View> m_loginButton;
    QPointer<View> m_separator1;
    QPointer<View> m_separator2;
    QPointer<KDLargeButton> m_fbButton;
    QPointer<KDLargeButton> m_emailButton;
    QPointer<KDLargeButton> m_lgButton;
    QPointer<Button> m_ltButton;
    QPointer<ActivityIndicatorView> m_activityIndicator;
    QColor m_buttonTextColor;
    QColor m_textColor;
    bool m_hideLinesBetweenBigButtons = true;
    ButtonImages m_images;
    WeakDelegate<KDLoginStartViewControllerDelegate> m_registerDelegate;
    KDDatabaseUser::Ptr m_user;
};
