/*
 * Reshapes the QMessageBox after each show, layout request or style change. It hides the icon,
 * centres and repolishes the buttons and wraps the labels, then fixes its size to the given width
 * and the height the layout needs there. It also re-places itself in its parent each time, so a
 * content change keeps it centred or at the bottom.
 */
#include "platform/ui/AlertMessageBox.h"

#include <QEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QLayout>

AlertMessageBox::AlertMessageBox(int width, bool bottom, QWidget *parent)
    : QMessageBox(parent), m_width(width), m_bottom(bottom)
{
    // Qt::Widget makes the box a child drawn inside its parent rather than a top-level dialog
    // window.
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_StyledBackground, true);
}

bool AlertMessageBox::event(QEvent *event)
{
    // The base class handles the event first, so fit works on the updated layout.
    const bool handled = QMessageBox::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::StyleChange:
        fit();
        break;
    default:
        break;
    }
    return handled;
}

void AlertMessageBox::fit()
{
    // fit resizes and re-lays out the box, which can bring it back here; the flag stops that
    // nested run.
    if (m_fitting || !layout())
        return;
    m_fitting = true;
    // No icon column: the texts and buttons are centred in the whole width.
    if (auto *icon = findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"))) {
        icon->setFixedSize(0, 0);
        icon->hide();
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        grid->setHorizontalSpacing(0);
        grid->setContentsMargins(14, 14, 14, 14);
    }
    if (auto *buttons = findChild<QDialogButtonBox *>()) {
        buttons->setCenterButtons(true);
        for (QPushButton *button : buttons->findChildren<QPushButton *>()) {
            // Dynamic properties (the destructive look) take effect on a new polish.
            button->style()->unpolish(button);
            button->style()->polish(button);
            if (m_bottom)
                button->setMinimumWidth(m_width - 28 - 12);
        }
    }
    for (QLabel *label : findChildren<QLabel *>()) {
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    }
    layout()->activate();
    // Height for the fixed width, so wrapped labels get the lines they need.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(m_width)
                                                     : layout()->totalSizeHint().height();
    setFixedSize(m_width, height);
    if (QWidget *parent = parentWidget()) {
        // Example: parent 320×480, width 280, height 150 puts an alert at (20, 165); a 320-wide
        // sheet of the same height goes to (0, 330).
        move((parent->width() - m_width) / 2, m_bottom ? parent->height() - height : (parent->height() - height) / 2);
    }
    m_fitting = false;
}
