/*
 * Keeps every shown alert plus a stack of open ones; presses act on the newest.
 */
#include "platform/ui/FakeAlertPresenter.h"

void FakeAlertPresenter::show(const Alert &alert, QWidget *)
{
    m_shown << alert;
    m_open << alert;
}

bool FakeAlertPresenter::pressButton(int index)
{
    if (m_open.isEmpty())
        return false;
    // The alert is copied and popped before its handler runs, so an alert the handler shows stays
    // open.
    const Alert alert = m_open.last();
    if (index < 0 || index >= alert.buttons.size())
        return false;
    m_open.removeLast();
    if (alert.handler)
        alert.handler(index);
    return true;
}

bool FakeAlertPresenter::pressButtonWithTitle(const QString &title)
{
    if (m_open.isEmpty())
        return false;
    // A missing title gives -1, which pressButton refuses.
    return pressButton(int(m_open.last().buttons.indexOf(title)));
}
