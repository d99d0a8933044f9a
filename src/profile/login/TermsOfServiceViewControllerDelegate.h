#pragma once
// The end of the terms screen: accepted, or left with Cancel or Done. On the main queue.
class TermsOfServiceViewController;

class TermsOfServiceViewControllerDelegate {
public:
    virtual ~TermsOfServiceViewControllerDelegate() = default;
    virtual void termsOfServiceViewControllerDidFinishWithAccept(TermsOfServiceViewController *controller, bool accepted) = 0;
};
