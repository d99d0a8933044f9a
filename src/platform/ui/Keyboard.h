#pragma once
// The on-screen keyboard's notifications, posted through the default notification centre as on the
// phone, with the keyboard's frames (QRect, window points) and the animation duration (double, s)
// in the user info:
//   "KeyboardWillShowNotification", "KeyboardDidShowNotification",
//   "KeyboardWillHideNotification", "KeyboardDidHideNotification".
// A desktop has no on-screen keyboard; the window posts these when a text input inside it takes or
// leaves the keyboard focus (`Keyboard::trackFocus`), so screens that move their content for the
// keyboard behave as on the phone. Tests post synthetic ones with `postShow` / `postHide`.
// Main thread only.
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

    // Watches the keyboard focus: a text input inside `window` taking it shows the keyboard, the
    // focus leaving text inputs hides it. Idempotent.
    static void trackFocus(QWidget *window);
};
