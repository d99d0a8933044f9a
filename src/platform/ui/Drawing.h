#pragma once
// A picture drawn in code (bar buttons, table card edges, tinted tab images, close crosses, icons):
// a transparent canvas of a size in points at a pixel scale (1 or 2), with an antialiased painter on
// it that draws in points. The canvas is a QImage, so a drawing may be made on any thread; pixmap()
// belongs to the main thread.
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSizeF>

class Drawing {
public:
    // Pixels: the size in points times the scale, rounded up.
    Drawing(QSizeF points, double scale);
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

    QPainter &painter() { return m_painter; }
    // End the painting and answer the picture (its device pixel ratio is the scale).
    QImage image();
    QPixmap pixmap();

private:
    QImage m_image;
    QPainter m_painter;
};
