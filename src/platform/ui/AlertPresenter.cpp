#include "platform/ui/AlertPresenter.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/MessageBoxAlertPresenter.h"

#include <QCoreApplication>

const QString AlertPresenter::kOpenAlertsDidChangeNotification = QStringLiteral("AlertPresenterOpenAlertsDidChange");

namespace {
std::shared_ptr<AlertPresenter> &installed()
{
    static std::shared_ptr<AlertPresenter> presenter;
    return presenter;
}

int &openAlerts()
{
    static int count = 0;
    return count;
}

void postOpenAlertsChanged()
{
    // Not while the process is tearing down (a presenter dropped with the statics).
    if (QCoreApplication::instance())
        NotificationCenter::defaultCenter().post(AlertPresenter::kOpenAlertsDidChangeNotification);
}

// One open alert in the count. Its handler closes it when it runs; when every copy of the handler
// is gone unanswered, the last copy closes it.
class OpenAlert {
public:
    OpenAlert() { ++openAlerts(); }
    ~OpenAlert()
    {
        if (close())
            postOpenAlertsChanged();
    }
    OpenAlert(const OpenAlert &) = delete;
    OpenAlert &operator=(const OpenAlert &) = delete;

    // Leaves the count; false when it had left it already.
    bool close()
    {
        if (!m_open)
            return false;
        m_open = false;
        --openAlerts();
        return true;
    }

private:
    bool m_open = true;
};
}

AlertPresenter &AlertPresenter::shared()
{
    if (!installed())
        installed() = std::make_shared<MessageBoxAlertPresenter>();
    return *installed();
}

std::shared_ptr<AlertPresenter> AlertPresenter::setShared(std::shared_ptr<AlertPresenter> presenter)
{
    auto previous = installed();
    installed() = std::move(presenter);
    return previous;
}

int AlertPresenter::openAlertCount()
{
    return openAlerts();
}

void AlertPresenter::present(const Alert &alert, QWidget *parent)
{
    auto open = std::make_shared<OpenAlert>();
    Alert counted = alert;
    counted.handler = [open, handler = alert.handler](int index) {
        // Out of the count while the handler runs (what it starts sees no alert), and the change
        // told once it has run.
        const bool closed = open->close();
        if (handler)
            handler(index);
        if (closed)
            postOpenAlertsChanged();
    };
    shared().show(counted, parent);
    postOpenAlertsChanged();
}
