#pragma once
// An on/off switch (51 x 31 points): a click toggles it, a drag of the knob past the middle sets it;
// either way `valueChanged` is emitted when the user changed the value (never for `setOn` from
// code). The knob slides over 0.2 s when animated. Main thread only.
#include "platform/ui/View.h"

class Switch : public View {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn)
    Q_PROPERTY(QColor onTintColor READ onTintColor WRITE setOnTintColor)
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
    Q_PROPERTY(QColor thumbTintColor READ thumbTintColor WRITE setThumbTintColor)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(qreal knobPosition READ knobPosition WRITE setKnobPosition)

public:
    static constexpr int kWidth = 51;
    static constexpr int kHeight = 31;

    explicit Switch(QWidget *parent = nullptr);
    Switch(const QPoint &origin, QWidget *parent);

    bool isOn() const { return m_on; }
    void setOn(bool on) { setOn(on, false); }
    Q_INVOKABLE void setOn(bool on, bool animated);

    QColor onTintColor() const { return m_onTint; }
    void setOnTintColor(const QColor &color);
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);
    QColor thumbTintColor() const { return m_thumbTint; }
    void setThumbTintColor(const QColor &color);

    // 0 off to 1 on, while the knob moves (animated).
    qreal knobPosition() const { return m_knob; }
    void setKnobPosition(qreal position);

    QSize sizeThatFits(const QSize &size) const override;

Q_SIGNALS:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void userSet(bool on);

    bool m_on = false;
    qreal m_knob = 0;
    QColor m_onTint{75, 216, 99};
    QColor m_tint{229, 229, 234};
    QColor m_thumbTint{Qt::white};
    int m_pressX = 0;
    bool m_dragged = false;
};
