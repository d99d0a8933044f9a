/*
 * Resolves the application's folders under one root, chosen by override, then environment
 * variable, then the platform's generic data location, and makes each folder private on first use.
 * ensured() also sets the process umask once, before any folder is made, and remembers which paths
 * it has already made private.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <mutex>

#include <sys/stat.h>

namespace {
std::mutex rootMutex;
QString rootOverride;
QSet<QString> privateFolders; // guarded by rootMutex

QString ensured(const QString &path)
{
    static std::once_flag ownerOnlyFiles;
    // Every file the process creates from here on is open to its owner only.
    std::call_once(ownerOnlyFiles, [] { ::umask(S_IRWXG | S_IRWXO); });
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        if (privateFolders.contains(path) && QFileInfo::exists(path))
            return path;
    }
    QDir().mkpath(path);
    // Also an older folder that was open to others.
    if (QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        std::lock_guard<std::mutex> lock(rootMutex);
        privateFolders.insert(path);
    }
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
