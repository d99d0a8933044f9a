#pragma once
// The drawn parts of the compose sheet: the card (rounded, bordered, shadowed, patterned), the
// darkened radial gradient behind it, the ruled lines under the text, and a tilted attachment
// frame. Main thread only.
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <QSizeF>

class WQFacebookSheetCardView : public View {
    Q_OBJECT
public:
    explicit WQFacebookSheetCardView(QWidget *parent = nullptr);
    // The patterned view that fills the card (resizing with it).
    View *backgroundView() const { return m_backgroundView; }

protected:
    void layoutSubviews() override;

private:
    View *m_backgroundView;
};

class WQFacebookGradientView : public View {
    Q_OBJECT
public:
    explicit WQFacebookGradientView(QWidget *parent = nullptr);
    QSizeF centerOffset() const { return m_centerOffset; }
    // Moves the gradient's centre and redraws.
    void setCenterOffset(const QSizeF &offset);
    // The radius where the gradient ends: half the key window's height (568 points without a window).
    static qreal outerRadius();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF m_centerOffset;
};

class WQRuledView : public View {
    Q_OBJECT
public:
    explicit WQRuledView(QWidget *parent = nullptr);
    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color);
    // Where the first line lies below the top (the text's first baseline band).
    void setFirstLineOffset(qreal offset);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_rowHeight = 20;
    qreal m_lineWidth = 1;
    QColor m_lineColor = QColor::fromRgbF(0.5, 0.5, 0.5, 0.15);
    qreal m_firstLineOffset = 0;
};

// A white attachment frame, turned by `angle` degrees, showing an image inside (corner radius 3).
class WQFacebookAttachmentFrameView : public View {
    Q_OBJECT
public:
    explicit WQFacebookAttachmentFrameView(qreal angle, QWidget *parent = nullptr);
    qreal angle() const { return m_angle; }
    Image image() const { return m_image; }
    void setImage(const Image &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_angle;
    Image m_image;
};
