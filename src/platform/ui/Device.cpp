/*
 * Holds the orientation in a file-level variable that starts at portrait. Setting a different
 * value stores it and posts the change notification; setting the same value posts nothing.
 */
#include "platform/ui/Device.h"

#include "platform/NotificationCenter.h"

const QString Device::OrientationDidChangeNotification = QStringLiteral("DeviceOrientationDidChangeNotification");

namespace {
Device::Orientation current = Device::Orientation::Portrait;
}

Device::Orientation Device::orientation()
{
    return current;
}

void Device::setOrientation(Orientation orientation)
{
    if (orientation == current)
        return;
    current = orientation;
    NotificationCenter::defaultCenter().post(OrientationDidChangeNotification);
}
