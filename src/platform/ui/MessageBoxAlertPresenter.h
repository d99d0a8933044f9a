#pragma once
// Alerts as QMessageBox dialogs over the key window, opened window-modal with `open()` (no nested
// event loop); the box deletes itself when a button is pressed, after calling the handler. Escape
// presses the cancel button when there is one. Main thread only.
#include "platform/ui/AlertPresenter.h"

class MessageBoxAlertPresenter : public AlertPresenter {
public:
    void show(const Alert &alert, QWidget *parent = nullptr) override;
};
