#pragma once
// The shared activity HUD: a translucent dark 160-point square in the middle of the application's
// window with a spinner and a short text while work runs, or a large check mark ("✓") or
// exclamation mark ("!") and a text to report the outcome. There is at most one; screens reach it
// through `currentIndicator()` and call `displayActivity` when work starts, then `displayCompleted`
// or `displayError` (which hide the HUD 0.8 s later, fading out in 0.4 s) or `hide`.
//
// Timings: `show` fades in over 0.3 s, `persist` brings it to full alpha in 0.1 s from wherever it
// is, `hide` fades out over 0.4 s; a show, persist or display call cancels a pending delayed hide.
// When the fade-out ends with the HUD still transparent, it leaves the window and the shared
// instance is dropped (deleted): `currentIndicator()` hands out a QPointer, so a screen that kept
// the HUD afterwards holds null, never a dangling pointer, and the next call makes a new HUD.
//
// Every call must be made on the main queue (a call from another thread stops the program). The HUD
// lives in the window while shown (a window overlay), parentless otherwise; without a window it
// goes through its states unseen (it never becomes a window of its own). It owns its labels and
// spinner. The centre label is as tall as its 80-point mark (taller than 50 points) around the
// same centre, so the mark is never cut off. It stays centred when the window's size changes (flexible margins). The desktop device
// is always upright: the rotation of the phone's rule is kept as `rotation()` (0 in portrait) and no
// view is turned.
#include "platform/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"

#include <QPointer>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

class ZTKActivityIndicator : public View {
    Q_OBJECT
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)

public:
    static const QString kCompletedMark; // "✓"
    static const QString kErrorMark;     // "!"

    // The shared HUD, made (invisible, not in a window) when there is none.
    static QPointer<ZTKActivityIndicator> currentIndicator();

    ~ZTKActivityIndicator() override;

    void displayActivity(const QString &text);
    void displayCompleted(const QString &text);
    void displayError(const QString &text);

    void show();
    void persist();
    void hide();
    void hideAfterDelay();
    // The end of the fade-out: removes the HUD unless it was shown again meanwhile.
    void hidden();

    // Null text removes the label.
    void setCenterMessage(const QString &text);
    void setSubMessage(const QString &text);
    void showSpinner();

    void setProperRotation() { setProperRotation(true); }
    void setProperRotation(bool animated);
    // Degrees the phone's rule asks for in an orientation (0: no transform).
    static qreal rotationForOrientation(Device::Orientation orientation, qreal current);
    qreal rotation() const { return m_rotation; }
    void setRotation(qreal degrees) { m_rotation = degrees; }

    Label *centerMessageLabel() const { return m_centerMessageLabel; }
    Label *subMessageLabel() const { return m_subMessageLabel; }
    ActivityIndicatorView *spinner() const { return m_spinner; }
    // Whether a delayed hide is pending.
    bool isHidePending() const;

private:
    ZTKActivityIndicator();
    static void assertMainQueue(const char *where);
    void presentAfterDisplay();
    // The text label's place: 45 points above the bottom, 30 high, 12 points in from each side.
    QRect subMessageFrame() const;
    void cancelDelayedHide();
    void removeSpinner();
    void removeCenterLabel();

    QPointer<Label> m_centerMessageLabel;
    QPointer<Label> m_subMessageLabel;
    QPointer<ActivityIndicatorView> m_spinner;
    int m_delayedHide = 0;
    qreal m_rotation = 0;
    ObserverTokenPtr m_orientationObserver;
};
