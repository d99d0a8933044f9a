#pragma once
// The line at the bottom of the last registration step: "By pressing register you agree to our
// terms of service." on the terms picture, with an info button at its left. Either button logs
// "Register.Terms.Opened" and shows the terms (without the accept button) over the step; Done closes
// them and records nothing.
//
// Main thread only. The view owns its buttons; it keeps the step that shows it weakly.
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "profile/login/TermsOfServiceViewControllerDelegate.h"

#include <QColor>
#include <QPointer>

class TermsOfServiceButtonView : public View, public TermsOfServiceViewControllerDelegate {
    Q_OBJECT
public:
    static const QString kImageName;     // "button_terms.png"
    static const QString kInfoImageName; // "button_info_light.png"

    TermsOfServiceButtonView(const QColor &mainUIColor, ViewController *containerVC, QWidget *parent = nullptr);

    QColor mainUIColor() const { return m_mainUIColor; }
    ViewController *containerVC() const { return m_containerVC; }
    Button *termsButton() const { return m_termsButton; }
    Button *infoButton() const { return m_infoButton; }

    void termsOfServiceViewControllerDidFinishWithAccept(TermsOfServiceViewController *controller, bool accepted) override;

private:
    void openTerms();

    QColor m_mainUIColor;
    QPointer<ViewController> m_containerVC;
    Button *m_termsButton = nullptr;
    Button *m_infoButton = nullptr;
};
