#pragma once
// A row of segments (titles), at most one selected (`selectedSegmentIndex`, -1 for none). A click on
// a segment selects it and emits `valueChanged` when the selection changed; a momentary control
// only flashes the segment and emits on every click. Setting the selection from code emits nothing.
// Disabled segments ignore clicks. Main thread only.
#include "platform/ui/View.h"

#include <QFont>
#include <QStringList>

class SegmentedControl : public View {
    Q_OBJECT
    Q_PROPERTY(int selectedSegmentIndex READ selectedSegmentIndex WRITE setSelectedSegmentIndex)
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(bool momentary READ isMomentary WRITE setMomentary)

public:
    static constexpr int kNoSegment = -1;
    static constexpr int kDefaultHeight = 30;

    explicit SegmentedControl(const QStringList &items = {}, QWidget *parent = nullptr);

    int numberOfSegments() const { return int(m_titles.size()); }
    // The methods with arguments are invokable, so that style sheets reach them too
    // ("setTitle:forSegmentAtIndex:", "setEnabled:forSegmentAtIndex:").
    Q_INVOKABLE void insertSegmentWithTitle(const QString &title, int index, bool animated);
    Q_INVOKABLE void removeAllSegments();
    QString titleForSegmentAtIndex(int index) const;
    Q_INVOKABLE void setTitle(const QString &title, int segment);
    bool isEnabledForSegmentAtIndex(int segment) const;
    Q_INVOKABLE void setEnabled(bool enabled, int segment);
    using View::setEnabled;

    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }

    // Where a segment lies (points, in the control).
    QRect rectForSegment(int index) const;

Q_SIGNALS:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int segmentAt(const QPoint &point) const;

    QStringList m_titles;
    QList<bool> m_enabled;
    int m_selected = kNoSegment;
    int m_pressed = kNoSegment;
    QColor m_tint{50, 79, 133};
    QFont m_font;
    bool m_momentary = false;
};
