/*
 * Parses a colour-trace CSV line by line. The header must read time,R,G,B once spaces are removed.
 * After that, each non-empty row must be four finite numbers whose time exceeds the last accepted
 * one; any other row only raises skippedRows.
 */
#include "platform/camera/ColourTrace.h"

#include <QFile>

#include <cmath>

ColourTrace ColourTrace::readCsv(const QString &path, QString *error)
{
    ColourTrace trace;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return trace;
    }
    QByteArray header = file.readLine().trimmed();
    // replace() strips every space, so "time, R, G, B" also passes.
    if (header.replace(' ', "") != "time,R,G,B") {
        if (error)
            *error = QStringLiteral("%1 does not start with the header time,R,G,B").arg(path);
        return trace;
    }
    double lastTime = -1.0e300;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(',');
        bool ok = fields.size() == 4;
        double values[4] = {0, 0, 0, 0};
        for (int i = 0; ok && i < 4; ++i) {
            values[i] = fields[i].trimmed().toDouble(&ok);
            // Rejects infinities and NaN even when the text parses as a number.
            ok = ok && std::isfinite(values[i]);
        }
        // For times 0, 33, 33, 20, 66, the second 33 and the 20 are skipped and 66 is kept.
        if (!ok || !(values[0] > lastTime)) {
            ++trace.skippedRows;
            continue;
        }
        lastTime = values[0];
        trace.samples.push_back(ColourSample{values[0], values[1], values[2], values[3]});
    }
    // A file that yields samples leaves error untouched, even if rows were skipped.
    if (trace.samples.empty() && error)
        *error = QStringLiteral("%1 holds no samples").arg(path);
    return trace;
}

double ColourTrace::durationMs() const
{
    // Fewer than two samples give 0.
    return samples.size() < 2 ? 0.0 : samples.back().timeMs - samples.front().timeMs;
}
