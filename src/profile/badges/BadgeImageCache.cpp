/*
 * Keeps one process-wide map from names to images behind a single mutex, so these functions can
 * run on any thread; readers get copies. BadgeImageCacheName builds keys from a base name and a
 * size.
 */
#include "profile/badges/BadgeImageCache.h"

#include <mutex>

namespace {
struct Cache {
    std::mutex mutex;
    QHash<QString, QImage> images; // guarded by mutex
};

Cache &cache()
{
    // Allocated and never deleted, so calls made during static destruction still find it.
    static Cache *instance = new Cache; // lives for the process, also past static destruction
    return *instance;
}
}

QHash<QString, QImage> UImageDictionary()
{
    std::lock_guard<std::mutex> lock(cache().mutex);
    return cache().images;
}

QImage UIImageCachedWithName(const QString &name)
{
    std::lock_guard<std::mutex> lock(cache().mutex);
    return cache().images.value(name);
}

void UIImageAddToCache(const QImage &image, const QString &name)
{
    // Null images are not stored, so a lookup of a name never added also gives a null image.
    if (image.isNull())
        return;
    std::lock_guard<std::mutex> lock(cache().mutex);
    // An image under an existing name replaces the older one.
    cache().images.insert(name, image);
}

QString BadgeImageCacheName(const QString &base, const QSizeF &size)
{
    // Six decimals each: a base of "badge" at 76 x 76 gives "badge(76.000000-76.000000)".
    return base + QStringLiteral("(%1-%2)").arg(size.width(), 0, 'f', 6).arg(size.height(), 0, 'f', 6);
}
