#pragma once
// The check that bundle images are the renderings of their vector drawings: each name's
// "<folder>/<name>.png" and "@2x.png" must match "<folder>/source/<name>.svg" rendered at 1x and 2x.
// With KD_RENDER_BUNDLE_IMAGES set, the PNG files are (re)written from the drawings first.
// GoogleTest expectations; main thread (QSvgRenderer, QPainter on images).
#include <QString>
#include <QStringList>

void expectImagesRenderedFromDrawings(const QString &folder, const QStringList &names);
