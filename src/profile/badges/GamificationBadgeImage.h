#pragma once
// Picture operations for badges: resizing at the screen's scale and cutting a picture out by a mask
// picture. Inputs and results are QImages, so these run on worker threads; results have a device
// pixel ratio of 1 (one pixel per point), as processed badge pictures are shown stretched to their
// view. Any thread.
#include <QImage>
#include <QSizeF>

class GamificationBadgeImage {
public:
    // The picture drawn upright with smooth scaling into a new transparent picture of `size` points
    // at `screenScale` pixels per point (whole pixels: the size times the scale, rounded up).
    static QImage resizeImageToSize(const QImage &image, const QSizeF &size, qreal screenScale);
    // resizeImageToSize with the picture's width and height (in points) each times `factor`.
    static QImage resizeImageByFactor(const QImage &image, qreal factor, qreal screenScale);
    // The picture cut out by the mask: the mask is stretched over the picture, and where it is dark
    // the picture stays, where it is light the picture is cut away (its grey level becomes the
    // result's transparency, and the mask's own transparency counts as light). A null mask gives the
    // picture unchanged.
    static QImage maskImageWithImage(const QImage &image, const QImage &mask);
};
