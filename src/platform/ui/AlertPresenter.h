#pragma once
// Shows alerts and action sheets. The application's presenter is a MessageBoxAlertPresenter
// (non-modal message boxes over the key window, never a nested event loop); tests install a
// FakeAlertPresenter that records them and presses the button the test chooses. Alerts are not
// screens: they never count as presented view controllers. Main thread only.
#include "platform/ui/Alert.h"

#include <memory>

class QWidget;

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert over `parent` (the key window when null). Returns at once; the alert's
    // handler runs later, with the index of the button pressed.
    virtual void show(const Alert &alert, QWidget *parent = nullptr) = 0;

    static AlertPresenter &shared();
    // Installs a presenter (null restores the message-box one); answers the previous one.
    static std::shared_ptr<AlertPresenter> setShared(std::shared_ptr<AlertPresenter> presenter);

    // Shows the alert with the shared presenter.
    static void present(const Alert &alert, QWidget *parent = nullptr) { shared().show(alert, parent); }
};
