#pragma once
// The base of the registration steps. A step shows the flow's working user, writes what the person
// enters back into it, and answers `canGoNext` when the flow's Next is pressed: a step that answers
// NO shows its own message and the flow stays. Each step logs its usage event when its view loads
// ({"RegisterType": "Facebook"} for a user with a Facebook token, else "Normal").
//
// Steps lie in the flow's navigation stack under the flow's header band and above its bar; they
// lay out their controls from `kContentTop` down. Main thread only; a step owns its views, the
// delegate is not owned.
#include "database/KDDatabaseUser.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "profile/register/KDRegisterViewControllerDelegate.h"

#include <QColor>

#include <functional>
#include <memory>

class KDNetworkEngine;

class KDRegisterViewController : public ViewController {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor mainUIColor READ mainUIColor WRITE setMainUIColor)

public:
    // Where a step's controls begin: below the flow's header band.
    static constexpr int kContentTop = 66;
    // The flow's bar at the bottom.
    static constexpr int kBarHeight = 44;

    KDRegisterViewController(const KDDatabaseUser::Ptr &user, int loginModuleType, QObject *parent = nullptr);

    virtual bool canGoNext() { return true; }

    KDDatabaseUser::Ptr user() const { return m_user; }
    int loginModuleType() const { return m_loginModuleType; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    QColor mainUIColor() const { return m_mainUIColor; }
    void setMainUIColor(const QColor &color) { m_mainUIColor = color; }
    bool showTermsOfServiceInfoView() const { return m_showTermsOfServiceInfoView; }
    void setShowTermsOfServiceInfoView(bool show) { m_showTermsOfServiceInfoView = show; }
    KDRegisterViewControllerDelegate *registerDelegate() const { return m_registerDelegate.get(); }
    void setRegisterDelegate(KDRegisterViewControllerDelegate *delegate) { m_registerDelegate.set(delegate); }
    // The server client of steps that ask it (the shared one unless set).
    void setNetworkEngine(std::shared_ptr<KDNetworkEngine> engine) { m_networkEngine = std::move(engine); }
    KDNetworkEngine &networkEngine() const;

    // "Facebook" when the working user holds a Facebook token, else "Normal".
    QString registerType() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    // Logs the step's event with its register type.
    void logStepEvent(const QString &eventName) const;
    // The flow's Next, as a return key or an answer asks for it.
    void sendNextStep();

    // Controls of the steps' layouts.
    Label *makeLabel(int y);
    TextField *makeTextField(int y, bool secure = false);
    Label *makeErrorLabel(int y);

    KDDatabaseUser::Ptr m_user;

private:
    int m_loginModuleType = 0;
    QColor m_textColor;
    QColor m_mainUIColor;
    bool m_showTermsOfServiceInfoView = false;
    WeakDelegate<KDRegisterViewControllerDelegate> m_registerDelegate;
    std::shared_ptr<KDNetworkEngine> m_networkEngine;
};

// Makes one step for the working user and the flow's mode (the flow's step lists hold these).
using KDRegisterStepFactory = std::function<KDRegisterViewController *(const KDDatabaseUser::Ptr &user, int loginModuleType)>;

template <class Step>
KDRegisterStepFactory registerStep()
{
    return [](const KDDatabaseUser::Ptr &user, int loginModuleType) { return new Step(user, loginModuleType); };
}
