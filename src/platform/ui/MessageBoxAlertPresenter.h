#pragma once
// Alerts as QMessageBox dialogs, opened with `open()` (no nested event loop). In a phone window (the
// key window, or the window that holds the given parent widget) the alert and the action sheet are
// drawn inside the window over a dimmed backdrop that takes the touches meant for the screens below;
// elsewhere the box is a window-modal dialog of its own. The box deletes itself when a button is
// pressed, after calling the handler. Escape presses the cancel button when there is one. Main
// thread only.
#include "platform/ui/AlertPresenter.h"

class MessageBoxAlertPresenter : public AlertPresenter {
public:
    void show(const Alert &alert, QWidget *parent = nullptr) override;
};
