#pragma once
// Pictures for people: runs a drawing at both phone screen sizes (320 x 568 and 320 x 480 points)
// and writes each to $KD_SCREENSHOT_DIR/<name>-568.png and <name>-480.png when that variable names
// a folder. The device profile carries the size while the drawing runs, so windows and screens made
// inside it take that size; the profile is restored afterwards.
#include "platform/DeviceProfile.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Wait.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

inline const QList<QSize> &phoneScreenSizes()
{
    static const QList<QSize> sizes{QSize(320, 568), QSize(320, 480)};
    return sizes;
}

inline void saveScreenshot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("KD_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// `draw` makes the picture for the size the profile now holds (and may check its layout there).
inline void screenshotsAtBothSizes(const QString &name, const std::function<QImage(const QSize &screen)> &draw)
{
    const DeviceProfile saved = DeviceProfile::current();
    for (const QSize &size : phoneScreenSizes()) {
        DeviceProfile profile = saved;
        profile.screenSizePoints = size;
        DeviceProfile::setCurrent(profile);
        const QImage image = draw(size);
        saveScreenshot(image, name + QStringLiteral("-%1").arg(size.height()));
    }
    DeviceProfile::setCurrent(saved);
}

// A screen made by `make` shown alone in a new window at each phone size, settled and photographed;
// `check` may look at it (its layout on that screen) before the picture is taken.
inline void screenPicturesAtBothSizes(const QString &name, const std::function<ViewController *()> &make,
                                      const std::function<void(ViewController *, Window &)> &check = {})
{
    screenshotsAtBothSizes(name, [&](const QSize &) {
        Window window;
        ViewController *screen = make();
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        for (int i = 0; i < 3; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
        if (check)
            check(screen, window);
        return window.snapshot();
    });
}
