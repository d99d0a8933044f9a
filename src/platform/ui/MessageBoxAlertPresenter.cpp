#include "platform/ui/MessageBoxAlertPresenter.h"

#include "platform/MainQueue.h"
#include "platform/ui/AlertMessageBox.h"
#include "platform/ui/Window.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
// The phone's alert look: a dark blue rounded panel, white centred text, glassy buttons.
const char *const kAlertStyle = R"(
QMessageBox {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(52, 72, 125, 245), stop:1 rgba(14, 30, 78, 245));
  border: 2px solid rgba(255, 255, 255, 220);
  border-radius: 10px;
}
QMessageBox QLabel { color: white; font-family: "DejaVu Sans"; font-size: 15px; qproperty-alignment: AlignCenter; }
QMessageBox QLabel#qt_msgbox_label { font-weight: bold; font-size: 17px; }
QMessageBox QPushButton {
  color: white; font-family: "DejaVu Sans"; font-weight: bold; font-size: 15px;
  min-height: 38px; min-width: 96px; padding: 0 8px;
  border: 1px solid rgba(0, 0, 0, 140); border-radius: 6px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(255, 255, 255, 110), stop:0.5 rgba(255, 255, 255, 45),
                              stop:0.51 rgba(255, 255, 255, 20), stop:1 rgba(255, 255, 255, 35));
}
QMessageBox QPushButton:pressed { background: rgba(255, 255, 255, 30); }
)";
const char *const kSheetStyle = R"(
QMessageBox { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(70, 70, 70), stop:1 rgb(20, 20, 20)); border: none; border-top: 1px solid rgba(255, 255, 255, 120); }
QMessageBox QLabel { color: rgb(220, 220, 220); font-family: "DejaVu Sans"; font-size: 14px; qproperty-alignment: AlignCenter; }
QMessageBox QPushButton {
  color: white; font-family: "DejaVu Sans"; font-weight: bold; font-size: 17px;
  min-height: 42px; min-width: 284px; border: 1px solid black; border-radius: 8px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(110, 110, 110), stop:0.5 rgb(70, 70, 70), stop:1 rgb(45, 45, 45));
}
QMessageBox QPushButton[destructive="true"] {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(235, 90, 90), stop:0.5 rgb(200, 30, 30), stop:1 rgb(170, 10, 10));
}
)";
}

void MessageBoxAlertPresenter::show(const Alert &alert, QWidget *parent)
{
    Q_ASSERT(MainQueue::isMain());
    if (!parent)
        parent = Window::keyWindow();
    const bool sheet = alert.style == Alert::Style::ActionSheet;
    // Shown over a screen's view, the alert is drawn in the phone window that holds it, like one
    // shown over the window itself.
    auto *window = qobject_cast<Window *>(parent ? parent->window() : nullptr);
    if (window)
        parent = window;

    // Inside a phone window the alert is drawn in the window, over a dimmed backdrop that takes the
    // touches meant for the screen below (the phone's alerts are modal to the screen).
    View *backdrop = nullptr;
    if (window) {
        backdrop = new View(window->rect(), window);
        backdrop->setObjectName(QStringLiteral("AlertBackdrop"));
        backdrop->setBackgroundColor(QColor(0, 0, 0, sheet ? 90 : 110));
        backdrop->setAutoresizingMask(View::FlexibleSize);
        backdrop->show();
        window->addOverlay(backdrop);
    }
    QMessageBox *box = nullptr;
    if (backdrop) {
        box = new AlertMessageBox(sheet ? backdrop->width() : 284, sheet, backdrop);
    } else {
        box = new QMessageBox(parent);
        box->setWindowModality(Qt::WindowModal);
    }
    box->setObjectName(sheet ? QStringLiteral("ActionSheet") : QStringLiteral("Alert"));
    box->setStyleSheet(QString::fromLatin1(sheet ? kSheetStyle : kAlertStyle));
    box->setWindowTitle(alert.title.isEmpty() ? QStringLiteral(" ") : alert.title);
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.title.isEmpty() ? alert.message : alert.title);
    if (!alert.title.isEmpty() && !alert.message.isEmpty())
        box->setInformativeText(alert.message);
    box->setIcon(QMessageBox::NoIcon);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        // One role for all keeps the buttons in the alert's order; Escape is set apart below.
        QPushButton *button = box->addButton(alert.buttons[i], QMessageBox::ActionRole);
        button->setObjectName(QStringLiteral("AlertButton%1").arg(i));
        button->setProperty("destructive", i == alert.destructiveButtonIndex);
        button->setAutoDefault(false);
        buttons << button;
        if (i == alert.cancelButtonIndex)
            box->setEscapeButton(button);
    }
    if (buttons.isEmpty())
        buttons << box->addButton(QMessageBox::Ok);
    if (sheet) {
        // An action sheet lists its buttons one above the other, in the given order.
        if (auto *row = box->findChild<QDialogButtonBox *>())
            row->setOrientation(Qt::Vertical);
    }
    auto handler = alert.handler;
    QPointer<View> guardBackdrop(backdrop);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, handler, guardBackdrop](QAbstractButton *clicked) {
        const int index = int(buttons.indexOf(clicked));
        if (guardBackdrop) {
            guardBackdrop->hide();
            guardBackdrop->deleteLater();
        }
        if (handler && index >= 0)
            MainQueue::async([handler, index] { handler(index); });
    });
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    if (backdrop)
        box->raise();
}
