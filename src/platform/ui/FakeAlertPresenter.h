#pragma once
// An alert presenter for tests: records each alert shown (title, message, buttons, style) and lets
// the test press a button of an open alert, by index or by title; the handler then runs at once.
// Nothing is drawn. Install it with AlertPresenter::setShared. Main thread only.
#include "platform/ui/AlertPresenter.h"

#include <QList>

class FakeAlertPresenter : public AlertPresenter {
public:
    void show(const Alert &alert, QWidget *parent = nullptr) override;

    // Every alert shown, in order (answered ones included).
    QList<Alert> shownAlerts() const { return m_shown; }
    // The alerts still waiting for a button, oldest first.
    int openCount() const { return int(m_open.size()); }
    const Alert *lastOpenAlert() const { return m_open.isEmpty() ? nullptr : &m_open.last(); }

    // Presses button `index` of the newest open alert; false when none is open or the index is out
    // of range.
    bool pressButton(int index);
    bool pressButtonWithTitle(const QString &title);

private:
    QList<Alert> m_shown;
    QList<Alert> m_open;
};
