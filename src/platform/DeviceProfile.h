#pragma once
// What the application knows of the device it runs on: read from the machine once, overridable as a
// whole (tests, or the short-screen option). `current()` returns a copy; thread-safe.
#include <QLocale>
#include <QSize>
#include <QString>

struct DeviceProfile {
    QString model;             // "Linux PC" style model name
    QString machineIdentifier; // hardware identifier, e.g. "x86_64"
    QString systemName;        // e.g. "Debian GNU/Linux"
    QString systemVersion;     // e.g. "12"
    QString deviceName;        // the machine's host name
    QSize screenSizePoints{320, 568};
    double screenScale = 2.0;
    QLocale locale;
    bool multitaskingSupported = true;
    QString carrierName;       // empty: no cellular carrier on this machine
    QString mobileCountryCode;
    QString mobileNetworkCode;
    // A keyboard drawn on the screen covers the window's bottom while text is typed (a phone). A
    // desktop types on a keyboard of its own: none from the machine.
    bool onScreenKeyboard = false;

    static DeviceProfile current();
    static void setCurrent(const DeviceProfile &profile);
    // The profile read from this machine.
    static DeviceProfile fromMachine();
};
