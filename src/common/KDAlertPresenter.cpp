#include "common/KDAlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <mutex>

namespace {

class MessageBoxAlertPresenter : public KDAlertPresenter {
public:
    void showAlert(const QString &title, const QString &message, const QStringList &buttonTitles,
                   DismissHandler onDismiss) override
    {
        auto *box = new QMessageBox(QMessageBox::NoIcon, title, message, QMessageBox::NoButton,
                                    QApplication::activeWindow());
        box->setAttribute(Qt::WA_DeleteOnClose);
        QList<QAbstractButton *> buttons;
        for (const QString &buttonTitle : buttonTitles)
            buttons.append(box->addButton(buttonTitle, buttons.isEmpty() ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
        if (!buttons.isEmpty())
            box->setEscapeButton(buttons.first());
        auto handler = std::make_shared<DismissHandler>(std::move(onDismiss));
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, handler] {
            if (!*handler)
                return;
            DismissHandler call = std::move(*handler);
            *handler = nullptr;
            call(static_cast<int>(buttons.indexOf(box->clickedButton())));
        });
        box->open();
    }
};

std::mutex g_mutex;
std::shared_ptr<KDAlertPresenter> g_shared;

} // namespace

std::shared_ptr<KDAlertPresenter> KDAlertPresenter::shared()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_shared)
        g_shared = std::make_shared<MessageBoxAlertPresenter>();
    return g_shared;
}

std::shared_ptr<KDAlertPresenter> KDAlertPresenter::setShared(std::shared_ptr<KDAlertPresenter> presenter)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::shared_ptr<KDAlertPresenter> previous = std::move(g_shared);
    g_shared = std::move(presenter);
    return previous;
}
