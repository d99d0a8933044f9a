#pragma once
// A one-line label for an AttributedString: the text in the string's font, each piece in its own
// colour, centred vertically and aligned left, centred or right. The heart-rate figures of the
// measure and result screens are such labels. `font` is the size screens ask for ("the label's
// current font size") when they make the styled text; a plain `setText` draws in it, in `textColor`.
// Main thread only.
#include "app/tools/AttributedString.h"
#include "platform/ui/View.h"

class AttributedLabel : public View {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int textAlignment READ textAlignment WRITE setTextAlignment)

public:
    explicit AttributedLabel(QWidget *parent = nullptr);

    AttributedString attributedText() const { return m_attributed; }
    void setAttributedText(const AttributedString &text);
    // The plain characters shown.
    QString text() const { return m_attributed.string(); }
    void setText(const QString &text);

    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    int textAlignment() const { return m_alignment; }
    void setTextAlignment(int alignment);

    QSize sizeThatFits(const QSize &size) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AttributedString m_attributed;
    QFont m_font;
    QColor m_textColor = Qt::black;
    int m_alignment = Qt::AlignLeft;
};
