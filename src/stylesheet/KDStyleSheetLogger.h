#pragma once
// The style-sheet engine's logger: one shared instance that holds the log level sheets hand it, and
// the one place that writes the engine's console lines, each prefixed "Style > ". Thread-safe; the
// instance lives for the whole process.
#include <QString>

#include <atomic>

class KDStyleSheetLogger {
public:
    static KDStyleSheetLogger &defaultLogger();

    int currentLogLevel() const { return m_currentLogLevel.load(); }
    void setCurrentLogLevel(int level) { m_currentLogLevel.store(level); }

    // Writes "Style > <text>" to the console log.
    void log(const QString &text) const;

private:
    KDStyleSheetLogger() = default;

    std::atomic<int> m_currentLogLevel{1};
};
