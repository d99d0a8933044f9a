#pragma once
// A narrow alert interface: shows a title, a message and buttons, and reports the index of the
// button that dismissed the alert (-1 when it was closed without one) exactly once.
//
// `shared()` hands alerts to the screen layer's AlertPresenter (the first button is the cancel
// button) until another presenter is installed with `setShared` (tests install one they answer
// themselves). Main thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class KDAlertPresenter {
public:
    using DismissHandler = std::function<void(int buttonIndex)>;

    virtual ~KDAlertPresenter() = default;
    virtual void showAlert(const QString &title, const QString &message, const QStringList &buttonTitles,
                           DismissHandler onDismiss) = 0;

    static std::shared_ptr<KDAlertPresenter> shared();
    // Installs a presenter (null restores the message box); answers the one installed before.
    static std::shared_ptr<KDAlertPresenter> setShared(std::shared_ptr<KDAlertPresenter> presenter);
};
