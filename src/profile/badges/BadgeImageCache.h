#pragma once
// The process-wide cache of processed badge pictures (masked and resized, placeholders and detail
// shadows), by name: a base string followed by the view size as "(%f-%f)" (width, then height, six
// decimals). Made on first use, never emptied, without a size limit: each picture is made once per
// picture address and view size for the life of the process. Any thread; every access is under one
// lock.
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>

// A copy of the whole dictionary (name to picture).
QHash<QString, QImage> UImageDictionary();
// The picture of that name; null when there is none.
QImage UIImageCachedWithName(const QString &name);
void UIImageAddToCache(const QImage &image, const QString &name);

// "<base>(<width>-<height>)" with six decimals each.
QString BadgeImageCacheName(const QString &base, const QSizeF &size);
