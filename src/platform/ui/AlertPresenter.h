#pragma once
// Shows alerts and action sheets. The application's presenter is a MessageBoxAlertPresenter
// (non-modal message boxes drawn inside the phone window, never a nested event loop); tests install
// a FakeAlertPresenter that records them and presses the button the test chooses. Alerts are not
// screens: they never count as presented view controllers, but they do cover the screen below.
//
// An alert shown through `present` counts as open from then until its handler has run (or until it
// is gone without an answer: its box destroyed, the fake presenter that held it dropped). Screens
// that must not work behind an alert (the measure screen's camera) ask `isShowingAlert()` and
// observe `kOpenAlertsDidChangeNotification`, posted on the main queue's thread each time an alert
// opens and after each answered alert's handler has run (so what the handler starts is in place).
// Main thread only.
#include "platform/ui/Alert.h"

#include <QString>

#include <memory>

class QWidget;

class AlertPresenter {
public:
    static const QString kOpenAlertsDidChangeNotification; // "AlertPresenterOpenAlertsDidChange"

    virtual ~AlertPresenter() = default;
    // Shows the alert over `parent`'s window (the key window when null). Returns at once; the
    // alert's handler runs later, with the index of the button pressed.
    virtual void show(const Alert &alert, QWidget *parent = nullptr) = 0;

    static AlertPresenter &shared();
    // Installs a presenter (null restores the message-box one); answers the previous one.
    static std::shared_ptr<AlertPresenter> setShared(std::shared_ptr<AlertPresenter> presenter);

    // Shows the alert with the shared presenter and counts it as open until it is answered or gone.
    static void present(const Alert &alert, QWidget *parent = nullptr);
    // Whether an alert shown through `present` is open.
    static bool isShowingAlert() { return openAlertCount() > 0; }
    static int openAlertCount();
};
