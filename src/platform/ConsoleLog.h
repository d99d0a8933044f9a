#pragma once
// The console log: developer warnings and diagnostic lines. Lines go to standard error, or to the
// sink a test installs to capture them. Thread-safe. Never log a password, token or secret.
#include <QString>

#include <functional>

class ConsoleLog {
public:
    using Sink = std::function<void(const QString &line)>;

    static void log(const QString &line);
    // Installs a sink (an empty one restores standard error); returns the previous sink.
    static Sink setSink(Sink sink);
};
