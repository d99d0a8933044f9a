#pragma once
// The close cross of the tour and cross-promotion screens, drawn in code at `scale` in `color`.
// Main thread only (it answers a QPixmap).
#include <QColor>
#include <QPixmap>

QPixmap closeCrossImage(double scale, const QColor &color);
