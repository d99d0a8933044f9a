#pragma once
// Shows a picture fitted into the view with a square cut-out over it: the person drags the square
// to move it and turns the wheel to make it smaller or larger (it stays inside the picture). The
// part of the picture outside the square is dimmed. Main thread only.
#include "platform/ui/View.h"

#include <QImage>

class ImageCropView : public View {
    Q_OBJECT
public:
    explicit ImageCropView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    // Shows `image` with the largest centred square.
    void setImage(const QImage &image);
    // The square in the picture's pixels.
    QRect cropRect() const { return m_crop; }
    void setCropRect(const QRect &rect);
    QImage croppedImage() const { return m_image.copy(m_crop); }
    // Where the picture lands in the view (points).
    QRectF imageFrame() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRect bounded(QRect rect) const;
    double scale() const;

    QImage m_image;
    QRect m_crop;
    QPoint m_dragStart;
    QRect m_dragCrop;
};
