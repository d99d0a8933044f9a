#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {
std::mutex rootMutex;
QString rootOverride;

QString ensured(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

QString root()
{
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        if (!rootOverride.isEmpty())
            return rootOverride;
    }
    const QString env = qEnvironmentVariable("KD_DATA_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/pulsory");
}
}

QString Paths::dataDirectory()
{
    return ensured(root());
}

QString Paths::documentsDirectory()
{
    return ensured(root() + QStringLiteral("/Documents"));
}

QString Paths::cachesDirectory()
{
    return ensured(root() + QStringLiteral("/Caches"));
}

QString Paths::temporaryDirectory()
{
    return QDir::tempPath();
}

void Paths::setRoot(const QString &newRoot)
{
    std::lock_guard<std::mutex> lock(rootMutex);
    rootOverride = newRoot;
}
