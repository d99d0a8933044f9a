#pragma once
// An image of the screen layer: a pixmap measured in points (its device pixel ratio is 1 or 2) with
// optional cap insets. With caps it is drawn as nine pieces: the caps keep their size and the middle
// stretches, so a small button or bar image fills any rectangle.
//
// `named` looks an image up by name in the main bundle, preferring the "@2x" file on the device's
// scale, and caches it; a missing image is a null Image (drawing it does nothing). Main thread only
// (pixmaps belong to the GUI thread). Images are values; copies share the pixels.
//
// `prefetch` decodes bundle images on a worker thread ahead of their first `named` (which then
// waits for that decoding instead of doing it): the pictures a screen shows first, decoded while
// the application sets itself up.
#include <QMarginsF>
#include <QMetaType>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

class Image {
public:
    Image() = default;
    explicit Image(QPixmap pixmap, QMarginsF capInsets = QMarginsF());

    // The bundle image "<name>[@2x].png" (".png" may be given or left out); null when absent.
    static Image named(const QString &name);
    // An image file at a path (its "@2x" suffix decides the ratio); null when it does not load.
    static Image fromFile(const QString &path);
    // Starts decoding these bundle images (names as `named` takes them) on a worker thread.
    static void prefetch(const QStringList &names);
    // Forgets the cached and prefetched bundle images (after the main bundle changed).
    static void clearCache();

    bool isNull() const { return m_pixmap.isNull(); }
    // Size in points.
    QSizeF size() const;
    const QPixmap &pixmap() const { return m_pixmap; }
    QString name() const { return m_name; }

    QMarginsF capInsets() const { return m_caps; }
    // A copy stretched between the insets (top, left, bottom, right in points).
    Image resizableImageWithCapInsets(const QMarginsF &insets) const;
    // A copy whose left cap is `leftCapWidth` wide and top cap `topCapHeight` high; the stretched
    // middle is the one point after each cap, as a stretchable image of the phone platform.
    Image stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;

    // Draws the image into `target` (points): nine pieces when it has caps, scaled otherwise.
    void draw(QPainter &painter, const QRectF &target) const;

    bool operator==(const Image &other) const;
    bool operator!=(const Image &other) const { return !(*this == other); }

private:
    QPixmap m_pixmap;
    QMarginsF m_caps;
    QString m_name;
};

Q_DECLARE_METATYPE(Image)
