#include "platform/ui/MessageBoxAlertPresenter.h"

#include "platform/MainQueue.h"
#include "platform/ui/Window.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

void MessageBoxAlertPresenter::show(const Alert &alert, QWidget *parent)
{
    Q_ASSERT(MainQueue::isMain());
    if (!parent)
        parent = Window::keyWindow();
    auto *box = new QMessageBox(parent);
    box->setObjectName(alert.style == Alert::Style::ActionSheet ? QStringLiteral("ActionSheet") : QStringLiteral("Alert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(alert.title.isEmpty() ? QStringLiteral(" ") : alert.title);
    box->setText(alert.title.isEmpty() ? alert.message : alert.title);
    if (!alert.title.isEmpty())
        box->setInformativeText(alert.message);
    box->setIcon(QMessageBox::NoIcon);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (i == alert.cancelButtonIndex)
            role = QMessageBox::RejectRole;
        else if (i == alert.destructiveButtonIndex)
            role = QMessageBox::DestructiveRole;
        QPushButton *button = box->addButton(alert.buttons[i], role);
        button->setObjectName(QStringLiteral("AlertButton%1").arg(i));
        buttons << button;
        if (i == alert.cancelButtonIndex)
            box->setEscapeButton(button);
    }
    if (buttons.isEmpty())
        buttons << box->addButton(QMessageBox::Ok);
    auto handler = alert.handler;
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, handler](QAbstractButton *clicked) {
        const int index = int(buttons.indexOf(clicked));
        if (handler && index >= 0)
            MainQueue::async([handler, index] { handler(index); });
    });
    box->open();
}
