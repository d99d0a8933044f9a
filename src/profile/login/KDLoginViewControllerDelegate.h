#pragma once
// What the e-mail login screen asks of the login flow, on the main queue.
class QObject;

class KDLoginViewControllerDelegate {
public:
    virtual ~KDLoginViewControllerDelegate() = default;
    virtual void loginWithFacebookButtonClicked() = 0;
    // The password field's return key: what the flow's Next does.
    virtual void nextStep(QObject *sender) = 0;
    virtual void forgotPasswordButtonPressed(QObject *sender) = 0;
};
