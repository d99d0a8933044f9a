#pragma once
// A text label: one line by default (elided), or wrapped over `numberOfLines` lines (0: as many as
// fit), with colour, font, alignment, an optional drop shadow and a font that shrinks to fit the
// width. The text is centred vertically, as on the phone. Main thread only.
#include "platform/ui/View.h"

#include <QFont>
#include <QPointF>
#include <QString>

class Label : public View {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(int textAlignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(QPointF shadowOffset READ shadowOffset WRITE setShadowOffset)
    Q_PROPERTY(int numberOfLines READ numberOfLines WRITE setNumberOfLines)
    Q_PROPERTY(bool adjustsFontSizeToFitWidth READ adjustsFontSizeToFitWidth WRITE setAdjustsFontSizeToFitWidth)
    Q_PROPERTY(qreal minimumFontSize READ minimumFontSize WRITE setMinimumFontSize)
    Q_PROPERTY(QColor highlightedTextColor READ highlightedTextColor WRITE setHighlightedTextColor)
    Q_PROPERTY(bool highlighted READ isHighlighted WRITE setHighlighted)

public:
    explicit Label(QWidget *parent = nullptr);
    Label(const QRect &frame, QWidget *parent);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    // Qt::AlignLeft (default), Qt::AlignHCenter or Qt::AlignRight.
    int textAlignment() const { return m_alignment; }
    void setTextAlignment(int alignment);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color);
    QPointF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QPointF &offset);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFont; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    qreal minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(qreal size);

    // The text colour while highlighted (a selected table row); invalid: `textColor`.
    QColor highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(const QColor &color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // The font actually drawn (smaller than `font` when shrunk to fit).
    QFont effectiveFont() const { return m_effectiveFont; }

    QSize sizeThatFits(const QSize &size) const override;

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refit();
    int textFlags() const;

    QString m_text;
    QColor m_textColor = Qt::black;
    QFont m_font;
    QFont m_effectiveFont;
    int m_alignment = Qt::AlignLeft;
    QColor m_shadowColor;
    QPointF m_shadowOffset{0, -1};
    int m_numberOfLines = 1;
    bool m_adjustsFont = false;
    qreal m_minimumFontSize = 0;
    QColor m_highlightedTextColor;
    bool m_highlighted = false;
};
