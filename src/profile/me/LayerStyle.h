#pragma once
// Two looks of a layer that a view does not draw by itself: a drop shadow under the view, and a
// border drawn above the view's content and children (a view draws its own border below them).
// Main thread only.
#include <QColor>
#include <QPointF>

class QWidget;
class View;

// Black at `opacity`, moved by `offset` points and blurred over `radius` points. The view keeps the
// shadow until another effect replaces it (a view's alpha below 1 uses the same slot).
void setLayerShadow(QWidget *view, qreal opacity, const QPointF &offset, qreal radius);

// A child of `view` that follows its size, takes no touches and draws the border; raise it again
// after adding children. Answers the child (owned by `view`).
View *addBorderAbove(View *view, const QColor &color, qreal width);
