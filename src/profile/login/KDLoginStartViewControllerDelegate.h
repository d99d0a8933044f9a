#pragma once
// The start screen's four choices, sent to the login flow on the main queue.
class KDLoginStartViewControllerDelegate {
public:
    virtual ~KDLoginStartViewControllerDelegate() = default;
    virtual void startFacebookRegisterProcess() = 0;
    virtual void startEmailRegisterProcess() = 0;
    virtual void startLoginProcess() = 0;
    virtual void laterButtonWasClicked() = 0;
};
