#pragma once
// Shows one Image (its highlighted image while `highlighted`), scaled by the content mode (Top: at
// its own size, centred horizontally along the top edge). Made with
// an image, the view takes the image's size. Main thread only.
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

class ImageView : public View {
    Q_OBJECT
    Q_PROPERTY(Image image READ image WRITE setImage)
    Q_PROPERTY(Image highlightedImage READ highlightedImage WRITE setHighlightedImage)
    Q_PROPERTY(bool highlighted READ isHighlighted WRITE setHighlighted)
    Q_PROPERTY(int contentMode READ contentMode WRITE setContentMode)

public:
    enum ContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Center = 4, Top = 5 };
    Q_ENUM(ContentMode)

    explicit ImageView(QWidget *parent = nullptr);
    ImageView(const Image &image, QWidget *parent);

    Image image() const { return m_image; }
    void setImage(const Image &image);
    Image highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(const Image &image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    int contentMode() const { return m_contentMode; }
    void setContentMode(int mode);

    QSize sizeThatFits(const QSize &size) const override;
    // Where the image lands inside `bounds` for `mode` (exposed for tests and for cells).
    static QRectF imageRect(const QSizeF &imageSize, const QRectF &bounds, int mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Image m_image;
    Image m_highlightedImage;
    bool m_highlighted = false;
    int m_contentMode = ScaleToFill;
};
