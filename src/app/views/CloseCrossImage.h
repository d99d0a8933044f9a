#pragma once
// The grey close cross of the tour and cross-promotion screens, drawn in code at `scale`.
// Main thread only (it paints a QPixmap).
#include <QPixmap>

QPixmap closeCrossImage(double scale);
