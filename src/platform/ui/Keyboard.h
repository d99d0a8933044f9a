#pragma once
// The on-screen keyboard's notifications, posted through the default notification centre as on the
// phone, with the keyboard's frames (QRect, window points) and the animation duration (double, s)
// in the user info:
//   "KeyboardWillShowNotification", "KeyboardDidShowNotification",
//   "KeyboardWillHideNotification", "KeyboardDidHideNotification".
// The window posts these while a text input inside it has the keyboard focus and a keyboard is shown
// on the screen (`Keyboard::trackFocus`): on a device with an on-screen keyboard
// (`DeviceProfile::onScreenKeyboard`), or while the platform's input method shows its panel. A
// desktop typing on its own keyboard gets none, so screens that move their content for the keyboard
// move it only when something covers the window. Tests post synthetic ones with `postShow` /
// `postHide`. Main thread only.
#include <QRect>
#include <QString>

class QWidget;

class Keyboard {
public:
    static const QString WillShowNotification;
    static const QString DidShowNotification;
    static const QString WillHideNotification;
    static const QString DidHideNotification;
    static const QString FrameBeginUserInfoKey;        // QRect
    static const QString FrameEndUserInfoKey;          // QRect
    static const QString AnimationDurationUserInfoKey; // double, seconds

    static constexpr int kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;

    // The keyboard's frame when shown in a window of `windowSize` points.
    static QRect shownFrame(const QSize &windowSize);

    // Posts will-show then did-show (or will-hide then did-hide) for a window of that size.
    static void postShow(const QSize &windowSize);
    static void postHide(const QSize &windowSize);
    static bool isShown();

    // Whether a keyboard appears on the screen for text input: the device has one, or the
    // platform's input method shows its panel now.
    static bool appearsOnScreen();

    // Watches the keyboard focus: a text input inside `window` taking it shows the keyboard when one
    // appears on the screen, the focus leaving text inputs (or the panel closing) hides it.
    // Idempotent.
    static void trackFocus(QWidget *window);
};
