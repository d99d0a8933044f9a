#pragma once
// What a registration step asks of the login flow, on the main queue.
class QObject;

class KDRegisterViewControllerDelegate {
public:
    virtual ~KDRegisterViewControllerDelegate() = default;
    // Next and Back, as the flow's bar buttons do them.
    virtual void nextStep(QObject *sender) = 0;
    virtual void previousStep(QObject *sender) = 0;
    // The flow's mode (0 start, 1 edit profile, 2 none, 3 relogin, 4 custom).
    virtual int requestLoginModuleType() = 0;
};
