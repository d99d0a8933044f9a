/*
 * Writes a crash report file when the process dies of a fatal signal or reaches std::terminate.
 * startManager does all the allocating work early: it makes the directory, picks a per-process
 * file name, formats the header and copies both into fixed static buffers. The handlers then only
 * open, write, take a backtrace and raise or abort. Handlers are installed once per process, and
 * reports of earlier runs are only logged to the console.
 */
#include "app/services/CrashReporter.h"

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

const QString CrashReporter::kSettingAppIdentifier = QStringLiteral("crashReports.appIdentifier");

namespace {
// What the handlers write, prepared before any crash: a handler may not allocate.
constexpr size_t kPathCapacity = 4096;
constexpr size_t kHeaderCapacity = 2048;
// Static storage lets the handlers read the path and header without touching the heap; both are
// zero-filled until startManager copies into them.
char crashReportPath[kPathCapacity];
char reportHeader[kHeaderCapacity];
bool handlersInstalled = false;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void copyInto(char *target, size_t capacity, const QByteArray &text)
{
    // Copies at most capacity-1 bytes and always terminates, so a path longer than 4095 bytes is
    // cut short rather than overrunning the buffer.
    const size_t n = std::min(capacity - 1, size_t(text.size()));
    std::memcpy(target, text.constData(), n);
    target[n] = '\0';
}

void writeText(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. It
        // gives up on an error or a zero-length write.
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

void writeNumber(int fd, long value)
{
    char digits[24];
    int i = int(sizeof digits) - 1;
    digits[i] = '\0';
    const bool negative = value < 0;
    // Negating as unsigned avoids overflow on the most negative long.
    unsigned long v = negative ? 0UL - (unsigned long)value : (unsigned long)value;
    do {
        digits[--i] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && i > 1);
    if (negative)
        digits[--i] = '-';
    writeText(fd, digits + i);
}

// Opens the report and writes the header; -1 when the file cannot be made.
int openReport()
{
    // Mode 0600 keeps the report to its owner; O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int fd = ::open(crashReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0)
        writeText(fd, reportHeader);
    return fd;
}

void writeBacktrace(int fd)
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    writeText(fd, "Backtrace:\n");
    // backtrace_symbols_fd writes straight to the descriptor instead of building strings on the
    // heap.
    backtrace_symbols_fd(frames, count, fd);
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void restoreDefaultSignals()
{
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
}

extern "C" void crashSignalHandler(int signal)
{
    // Restoring the defaults first means the final raise, or a second fault in here, ends the
    // process instead of re-entering the handler.
    restoreDefaultSignals();
    const int fd = openReport();
    if (fd >= 0) {
        writeText(fd, "Signal: ");
        writeText(fd, signalName(signal));
        writeText(fd, " (");
        writeNumber(fd, signal);
        writeText(fd, ")\n");
        writeBacktrace(fd);
        ::close(fd);
    }
    // Dies of the same signal, as it would have without the report.
    ::raise(signal);
}

void crashTerminateHandler()
{
    // Resetting the signals keeps the abort below from being caught and reported a second time as
    // SIGABRT.
    restoreDefaultSignals();
    const int fd = openReport();
    if (fd >= 0) {
        writeText(fd, "Uncaught exception: ");
        // Rethrowing is the only way to reach what(); a direct terminate call has no current
        // exception.
        if (std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception &exception) {
                writeText(fd, exception.what());
            } catch (...) {
                writeText(fd, "(not a std::exception)");
            }
        } else {
            writeText(fd, "(none: terminate called directly)");
        }
        writeText(fd, "\n");
        writeBacktrace(fd);
        ::close(fd);
    }
    std::abort();
}
} // namespace

LocalCrashReporter::LocalCrashReporter(QString directory)
    : m_directory(directory.isEmpty() ? Paths::dataDirectory() + QStringLiteral("/CrashReports") : std::move(directory))
{
}

void LocalCrashReporter::configureWithIdentifier(const QString &appIdentifier, CrashReporterDelegate *delegate)
{
    m_appIdentifier = appIdentifier;
    m_delegate.set(delegate);
}

QStringList LocalCrashReporter::reports() const
{
    QStringList paths;
    // QDir::Time with Reversed lists the oldest report first.
    const QFileInfoList files = QDir(m_directory).entryInfoList({QStringLiteral("crash-*.log")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &file : files)
        paths << file.absoluteFilePath();
    return paths;
}

void LocalCrashReporter::startManager()
{
    // A second call does nothing, even when the first could not make the directory.
    if (m_started)
        return;
    m_started = true;
    // Taken before this run's file name is chosen, so the list holds only earlier runs' reports.
    const QStringList earlier = reports();
    if (!QDir().mkpath(m_directory)) {
        ConsoleLog::log(QStringLiteral("Crash reports: cannot make %1; crashes are not reported").arg(m_directory));
        return;
    }
    QFile::setPermissions(m_directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDateTime now = Clock::shared().now().toUTC();
    // The UTC time to the second plus the process id keeps apart two runs that start in the same
    // second.
    m_reportPath = QStringLiteral("%1/crash-%2-%3.log")
                       .arg(m_directory, now.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                       .arg(QCoreApplication::applicationPid());
    QString header = QStringLiteral("Application: %1 %2\nIdentifier: %3\nStarted: %4\n")
                         .arg(Bundle::main().bundleIdentifier(),
                              Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString(),
                              m_appIdentifier, now.toString(Qt::ISODate));
    const QString device = m_delegate ? m_delegate->customDeviceIdentifierForUpdateManager() : QString();
    if (!device.isEmpty())
        header += QStringLiteral("Device: %1\n").arg(device);
    copyInto(crashReportPath, kPathCapacity, QFile::encodeName(m_reportPath));
    copyInto(reportHeader, kHeaderCapacity, header.toUtf8());

    // backtrace() loads its unwinder on first use; do that now, not inside a handler.
    void *frame[1];
    backtrace(frame, 1);
    // handlersInstalled is file-level, so a second LocalCrashReporter only rewrites the buffers;
    // its path and header are what a later crash writes.
    if (!handlersInstalled) {
        for (int signal : kSignals)
            std::signal(signal, crashSignalHandler);
        std::set_terminate(crashTerminateHandler);
        handlersInstalled = true;
    }

    // No report server is reachable here: a report of an earlier run stays where it is.
    for (const QString &path : earlier)
        ConsoleLog::log(QStringLiteral("Crash reports: report of an earlier run at %1").arg(path));
}
