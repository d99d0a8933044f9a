#pragma once
// A recorded colour trace: per frame, its time in milliseconds and the frame's mean R, G and B.
// Read from a CSV file with the header "time,R,G,B". Rows that are not four numbers, and rows whose
// time does not increase, are skipped (and counted).
#include <QString>

#include <vector>

struct ColourSample {
    double timeMs = 0.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

struct ColourTrace {
    std::vector<ColourSample> samples;
    int skippedRows = 0;

    // Reads the file; `error` (when given) says why nothing could be read.
    static ColourTrace readCsv(const QString &path, QString *error = nullptr);
    // Duration from the first to the last sample, in milliseconds.
    double durationMs() const;
};
