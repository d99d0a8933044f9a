#pragma once
// The root view of an account screen: as large as the phone's screen below the status bar, so that
// controls placed in code and their autoresizing start from the size the window then gives. Main
// thread only; the caller owns the view (a view controller takes it with setView).
#include "platform/DeviceProfile.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/View.h"

inline View *accountScreenView()
{
    const QSize screen = DeviceProfile::current().screenSizePoints;
    return new View(QRect(0, 0, screen.width(), screen.height() - StatusBar::kHeight), nullptr);
}
