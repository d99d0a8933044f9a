#pragma once
// The spinner: twelve spokes turning while animating. Styles: WhiteLarge (37 points), White and Gray
// (20 points). Hidden while stopped when `hidesWhenStopped` (the default). Main thread only.
#include "platform/ui/View.h"

#include <QTimer>

class ActivityIndicatorView : public View {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool hidesWhenStopped READ hidesWhenStopped WRITE setHidesWhenStopped)

public:
    enum Style { WhiteLarge, White, Gray };

    explicit ActivityIndicatorView(Style style = White, QWidget *parent = nullptr);

    Style style() const { return m_style; }
    // The size of a spinner of the style, in points.
    static QSize sizeForStyle(Style style);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    QSize sizeThatFits(const QSize &size) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    QColor m_color;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
    int m_phase = 0;
    QTimer m_timer;
};
