/*
 * Simulates keyboard notifications. trackFocus watches focus and input-method visibility in each
 * window it is given. When a writable text widget in that window gains or loses focus while an
 * on-screen keyboard applies, it calls post. post flips the file-wide shown flag and posts the
 * will and did notifications back to back. Frames come from the window size alone: the keyboard
 * moves between just below the window and the window's bottom kHeight points.
 */
#include "platform/ui/Keyboard.h"

#include "platform/DeviceProfile.h"
#include "platform/NotificationCenter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVariantMap>

const QString Keyboard::WillShowNotification = QStringLiteral("KeyboardWillShowNotification");
const QString Keyboard::DidShowNotification = QStringLiteral("KeyboardDidShowNotification");
const QString Keyboard::WillHideNotification = QStringLiteral("KeyboardWillHideNotification");
const QString Keyboard::DidHideNotification = QStringLiteral("KeyboardDidHideNotification");
const QString Keyboard::FrameBeginUserInfoKey = QStringLiteral("KeyboardFrameBeginUserInfoKey");
const QString Keyboard::FrameEndUserInfoKey = QStringLiteral("KeyboardFrameEndUserInfoKey");
const QString Keyboard::AnimationDurationUserInfoKey = QStringLiteral("KeyboardAnimationDurationUserInfoKey");

namespace {
// One flag for the whole process, shared by all tracked windows and read by isShown.
bool shown = false;

QRect hiddenFrame(const QSize &windowSize)
{
    return QRect(0, windowSize.height(), windowSize.width(), Keyboard::kHeight);
}

void post(bool show, const QSize &windowSize)
{
    // Showing moves from the hidden frame below the window to the shown one, and hiding reverses
    // them. Both notifications carry the same info.
    const QRect begin = show ? hiddenFrame(windowSize) : Keyboard::shownFrame(windowSize);
    const QRect end = show ? Keyboard::shownFrame(windowSize) : hiddenFrame(windowSize);
    const QVariantMap info{{Keyboard::FrameBeginUserInfoKey, begin},
                           {Keyboard::FrameEndUserInfoKey, end},
                           {Keyboard::AnimationDurationUserInfoKey, Keyboard::kAnimationDuration}};
    // The flag is set before posting, so observers calling isShown already see the new state.
    shown = show;
    auto &center = NotificationCenter::defaultCenter();
    center.post(show ? Keyboard::WillShowNotification : Keyboard::WillHideNotification, nullptr, QVariant(), info);
    center.post(show ? Keyboard::DidShowNotification : Keyboard::DidHideNotification, nullptr, QVariant(), info);
}

bool takesText(const QWidget *widget)
{
    if (!widget)
        return false;
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->isReadOnly();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->isReadOnly();
    // Read-only edits ask for no keyboard; spin boxes always do.
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}
}

QRect Keyboard::shownFrame(const QSize &windowSize)
{
    return QRect(0, windowSize.height() - kHeight, windowSize.width(), kHeight);
}

void Keyboard::postShow(const QSize &windowSize)
{
    post(true, windowSize);
}

void Keyboard::postHide(const QSize &windowSize)
{
    post(false, windowSize);
}

bool Keyboard::isShown()
{
    return shown;
}

bool Keyboard::appearsOnScreen()
{
    return DeviceProfile::current().onScreenKeyboard || QGuiApplication::inputMethod()->isVisible();
}

void Keyboard::trackFocus(QWidget *window)
{
    static QList<QPointer<QWidget>> tracked;
    // Destroyed windows drop out of the list, and a window already tracked is not connected twice.
    tracked.removeAll(QPointer<QWidget>());
    if (!window || tracked.contains(window))
        return;
    tracked << window;
    QPointer<QWidget> guard(window);
    const auto follow = [guard] {
        if (!guard)
            return;
        QWidget *now = QApplication::focusWidget();
        const bool inside = now && (now == guard || guard->isAncestorOf(now));
        const bool wantsKeyboard = inside && takesText(now) && appearsOnScreen();
        // Only a change of state posts, so moving focus between two text fields sends nothing.
        if (wantsKeyboard && !shown)
            post(true, guard->size());
        else if (!wantsKeyboard && shown)
            post(false, guard->size());
    };
    // The window is the context of both connections, so they end when it is destroyed.
    QObject::connect(qApp, &QApplication::focusChanged, window, follow);
    QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::visibleChanged, window, follow);
}
