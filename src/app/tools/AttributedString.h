#pragma once
// A text with one font and a colour per character range: what the heart-rate figure needs (a grey
// run of leading zeros and a dark run of significant digits). Ranges are kept inside the text;
// a later range paints over an earlier one. A value type; any thread (QFont and QColor are values).
#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>

class QPainter;
class QPointF;

class AttributedString {
public:
    struct Run {
        int start = 0;
        int length = 0;
        QColor color;
    };

    AttributedString() = default;
    AttributedString(QString text, QFont font, QColor color);

    QString string() const { return m_text; }
    QFont font() const { return m_font; }
    QColor color() const { return m_color; }
    // Colours `length` characters from `start`; the part outside the text is ignored.
    void addColor(const QColor &color, int start, int length);
    QList<Run> runs() const { return m_runs; }

    // The colour drawn for the character at `index` (the base colour outside every run).
    QColor colorAt(int index) const;
    // The text cut into consecutive pieces of one colour each, in order.
    QList<Run> segments() const;

    // The size of the text in its font: its advance and the font's line height.
    QSizeF size() const;
    // Draws the text on one line, its top-left corner (the line's top) at `topLeft`.
    void drawAtPoint(QPainter &painter, const QPointF &topLeft) const;

    bool isEmpty() const { return m_text.isEmpty(); }
    bool operator==(const AttributedString &other) const;
    bool operator!=(const AttributedString &other) const { return !(*this == other); }

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    QList<Run> m_runs;
};
