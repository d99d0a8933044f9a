/*
 * Checks that each named bundle image matches its vector source: for every name it renders
 * source/<base>.svg at 1x and 2x, and with the environment flag set it first saves those
 * renderings over the PNGs. It then loads the stored PNG and compares its size and mean
 * per-channel difference against the rendering. baseName normalises the name, render draws the
 * image, and meanDifference scores it.
 */
#include "support/BundleImageCheck.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>

namespace {
QString baseName(const QString &name)
{
    // Names may be given with or without ".png": "icon.png" and "icon" both give "icon", which
    // then selects the .svg and both PNG files.
    return name.endsWith(QStringLiteral(".png")) ? name.chopped(4) : name;
}

QImage render(QSvgRenderer &drawing, int scale)
{
    // The size scales the drawing's own default size, so a 24×24 drawing gives 48×48 at scale 2;
    // painting goes to a premultiplied image, which is then converted to plain ARGB32.
    const QSize size = drawing.defaultSize() * scale;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Mean difference per channel, 0 ... 255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Reads b with a's dimensions, so callers compare only images of equal size. Example: a 2×2
    // pair that differs by 255 in one pixel's alpha scores 255 / 16 ≈ 15.9.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                 + std::abs(qBlue(p[col]) - qBlue(q[col])) + std::abs(qAlpha(p[col]) - qAlpha(q[col]));
        }
    }
    return sum / (4.0 * x.width() * x.height());
}
}

void expectImagesRenderedFromDrawings(const QString &folder, const QStringList &names)
{
    const QDir images(folder);
    const bool write = qEnvironmentVariableIsSet("KD_RENDER_BUNDLE_IMAGES");
    for (const QString &name : names) {
        const QString base = baseName(name);
        QSvgRenderer drawing(images.filePath(QStringLiteral("source/") + base + QStringLiteral(".svg")));
        ASSERT_TRUE(drawing.isValid()) << base.toStdString();
        for (int scale : {1, 2}) {
            const QString file = images.filePath(base + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
            const QImage rendered = render(drawing, scale);
            if (write) {
                ASSERT_TRUE(rendered.save(file)) << file.toStdString();
            }
            const QImage stored(file);
            ASSERT_FALSE(stored.isNull()) << file.toStdString();
            EXPECT_EQ(stored.size(), rendered.size()) << file.toStdString();
            // Skipped on a size mismatch, which is already reported, because meanDifference reads
            // both images with one size; the limit allows less than one level of average
            // difference per channel.
            if (stored.size() == rendered.size()) {
                EXPECT_LT(meanDifference(stored, rendered), 1.0) << file.toStdString() << ": out of date with its drawing";
            }
        }
    }
}
