/*
 * Loads, caches and draws Images. `named` serves each bundle name from a process-wide cache. On a
 * miss it first uses a decoding that `prefetch` started on the global thread pool, and otherwise
 * decodes on the calling thread. Only the prefetch table is shared with worker threads, so it has
 * its own mutex. Drawing turns point rectangles into pixel rectangles through the pixmap's device
 * pixel ratio. With caps, drawing splits the picture into a three-by-three grid.
 */
#include "platform/ui/Image.h"

#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QRectF>
#include <QThreadPool>

#include <future>
#include <mutex>

namespace {
// The decoded images by name, null Images included, so a missing name is looked up in the bundle
// only once until `clearCache`.
QHash<QString, Image> &cache()
{
    static QHash<QString, Image> images;
    return images;
}

// The bundle image in the form the screen's pixmaps take (opaque pictures without an alpha
// channel, the others premultiplied), so that making the pixmap converts nothing.
QImage decodeForPixmap(const QString &name, double scale)
{
    QImage image = Bundle::main().image(name, scale);
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    // Scans pixels until the first alpha below 255. A picture with an alpha channel but every
    // alpha at 255 becomes Format_RGB32; any other becomes premultiplied ARGB32.
    bool opaque = true;
    for (int y = 0; opaque && y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                opaque = false;
                break;
            }
        }
    }
    image.convertTo(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Decodings under way or done, by name, until `named` takes them.
struct Prefetched {
    std::mutex mutex;
    QHash<QString, std::shared_future<QImage>> images;
};

Prefetched &prefetched()
{
    static Prefetched shared;
    return shared;
}

// Pieces with no width or height are skipped, such as a middle column squeezed to zero by shrunk
// caps. The source comes in points and is scaled to pixels: at ratio 2, points (3, 0, 10, 20)
// become pixels (6, 0, 20, 40).
void drawPiece(QPainter &painter, const QPixmap &pixmap, const QRectF &target, const QRectF &sourcePoints)
{
    if (target.width() <= 0 || target.height() <= 0 || sourcePoints.width() <= 0 || sourcePoints.height() <= 0)
        return;
    const qreal ratio = pixmap.devicePixelRatio();
    const QRectF source(sourcePoints.x() * ratio, sourcePoints.y() * ratio, sourcePoints.width() * ratio,
                        sourcePoints.height() * ratio);
    painter.drawPixmap(target, pixmap, source);
}
}

Image::Image(QPixmap pixmap, QMarginsF capInsets)
    : m_pixmap(std::move(pixmap)), m_caps(capInsets)
{
}

Image Image::named(const QString &name)
{
    if (name.isEmpty())
        return Image();
    auto it = cache().constFind(name);
    if (it != cache().constEnd())
        return *it;
    std::shared_future<QImage> decoding;
    {
        std::lock_guard<std::mutex> lock(prefetched().mutex);
        // take removes the entry, so each prefetched decoding is used once. get() then waits
        // outside the lock, so `prefetch` and `clearCache` are not held up.
        decoding = prefetched().images.take(name);
    }
    QImage image = decoding.valid() ? decoding.get() : Bundle::main().image(name, DeviceProfile::current().screenScale);
    Image result;
    if (!image.isNull()) {
        // Converted in place: the decoded picture is not copied.
        result = Image(QPixmap::fromImage(std::move(image)));
        result.m_name = name;
    }
    cache().insert(name, result);
    return result;
}

Image Image::fromFile(const QString &path)
{
    QPixmap pixmap(path);
    if (pixmap.isNull())
        return Image();
    pixmap.setDevicePixelRatio(QFileInfo(path).completeBaseName().endsWith(QStringLiteral("@2x")) ? 2.0 : 1.0);
    Image result(pixmap);
    result.m_name = QFileInfo(path).fileName();
    return result;
}

void Image::prefetch(const QStringList &names)
{
    const double scale = DeviceProfile::current().screenScale;
    std::lock_guard<std::mutex> lock(prefetched().mutex);
    for (const QString &name : names) {
        // Names already cached or already being decoded are skipped, so repeating a list starts no
        // duplicate work.
        if (name.isEmpty() || cache().contains(name) || prefetched().images.contains(name))
            continue;
        // The packaged task sits in a shared pointer because the task cannot be copied while the
        // thread pool takes a copyable function.
        auto task = std::make_shared<std::packaged_task<QImage()>>([name, scale] { return decodeForPixmap(name, scale); });
        prefetched().images.insert(name, task->get_future().share());
        QThreadPool::globalInstance()->start([task] { (*task)(); });
    }
}

void Image::clearCache()
{
    cache().clear();
    // Decodings still under way finish on their own; their results are dropped.
    std::lock_guard<std::mutex> lock(prefetched().mutex);
    prefetched().images.clear();
}

QSizeF Image::size() const
{
    if (m_pixmap.isNull())
        return QSizeF();
    // A 200 by 100 pixel pixmap at ratio 2 measures 100 by 50 points.
    return QSizeF(m_pixmap.size()) / m_pixmap.devicePixelRatio();
}

Image Image::resizableImageWithCapInsets(const QMarginsF &insets) const
{
    Image copy = *this;
    copy.m_caps = insets;
    return copy;
}

Image Image::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const
{
    const QSizeF s = size();
    QMarginsF caps;
    // With a 20-point-wide image and leftCapWidth 9, the right cap is 20 - 9 - 1 = 10, which
    // leaves a one-point middle. A width of zero or less leaves that axis uncapped.
    if (leftCapWidth > 0)
        caps.setLeft(leftCapWidth), caps.setRight(qMax<qreal>(0, s.width() - leftCapWidth - 1));
    if (topCapHeight > 0)
        caps.setTop(topCapHeight), caps.setBottom(qMax<qreal>(0, s.height() - topCapHeight - 1));
    return resizableImageWithCapInsets(caps);
}

void Image::draw(QPainter &painter, const QRectF &target) const
{
    if (m_pixmap.isNull() || target.isEmpty())
        return;
    if (m_caps.isNull()) {
        drawPiece(painter, m_pixmap, target, QRectF(QPointF(0, 0), size()));
        return;
    }
    const QSizeF s = size();
    // Caps larger than the target shrink proportionally so the pieces never overlap.
    qreal left = m_caps.left(), right = m_caps.right(), top = m_caps.top(), bottom = m_caps.bottom();
    // Caps of 10 left and 10 right in a 15-point target give sx = 0.75. Each cap becomes 7.5
    // points and the middle column is empty, so drawPiece skips it.
    const qreal sx = (left + right > target.width()) ? target.width() / (left + right) : 1.0;
    const qreal sy = (top + bottom > target.height()) ? target.height() / (top + bottom) : 1.0;
    const qreal tl = left * sx, tr = right * sx, tt = top * sy, tb = bottom * sy;
    // xs/ys cut the picture (points) and xt/yt cut the target at the cap edges; each cell maps to
    // the matching cell, row by row from the top left.
    const qreal xs[4] = {0, left, s.width() - right, s.width()};
    const qreal ys[4] = {0, top, s.height() - bottom, s.height()};
    const qreal xt[4] = {target.left(), target.left() + tl, target.right() - tr, target.right()};
    const qreal yt[4] = {target.top(), target.top() + tt, target.bottom() - tb, target.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            drawPiece(painter, m_pixmap, QRectF(QPointF(xt[column], yt[row]), QPointF(xt[column + 1], yt[row + 1])),
                      QRectF(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1])));
        }
    }
}

bool Image::operator==(const Image &other) const
{
    // Equal when the pixmaps share pixel data (copies keep the cache key) and the caps match; the
    // name is not compared.
    return m_pixmap.cacheKey() == other.m_pixmap.cacheKey() && m_caps == other.m_caps;
}
