#pragma once
// The device's orientation. The desktop window is a phone held upright: the orientation is portrait
// unless a test sets another, which posts "DeviceOrientationDidChangeNotification" (sender null) as
// the phone does when it turns. Main thread only.
#include <QString>

class Device {
public:
    enum class Orientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };

    static const QString OrientationDidChangeNotification;

    static Orientation orientation();
    // Tests: turns the device and posts the notification when the orientation changes.
    static void setOrientation(Orientation orientation);
};
