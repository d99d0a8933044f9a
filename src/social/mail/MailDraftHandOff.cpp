/*
 * Holds the process-wide draft opener and writes drafts into the application's drafts folder. The
 * opener is made on first use and may be swapped, both under one mutex.
 */
#include "social/mail/MailDraftHandOff.h"

#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/Paths.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QDir>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>

#include <mutex>

namespace {
std::mutex sharedMutex;
std::shared_ptr<MailDraftOpener> sharedOpener;
}

MailDraftOpener &MailDraftOpener::shared()
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    // After setShared(nullptr), the next call makes a fresh desktop opener.
    if (!sharedOpener)
        sharedOpener = std::make_shared<DesktopMailDraftOpener>();
    return *sharedOpener;
}

std::shared_ptr<MailDraftOpener> MailDraftOpener::setShared(std::shared_ptr<MailDraftOpener> opener)
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    // Holding the returned pointer keeps the previous opener alive, so it can be restored.
    std::shared_ptr<MailDraftOpener> previous = std::move(sharedOpener);
    sharedOpener = std::move(opener);
    return previous;
}

bool DesktopMailDraftOpener::openDraft(const QString &path)
{
    // Only a draft this application wrote is opened: a local file in its own drafts folder.
    if (!QFileInfo(path).absolutePath().startsWith(MailDraftHandOff::draftsDirectory()))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString MailDraftHandOff::draftsDirectory()
{
    return QDir(Paths::dataDirectory()).absoluteFilePath(QStringLiteral("Drafts"));
}

std::optional<QString> MailDraftHandOff::saveDraft(const QByteArray &message)
{
    const QString folder = draftsDirectory();
    if (!QDir().mkpath(folder))
        return std::nullopt;
    // The name is local time to the second plus the first 8 hex digits of a random UUID, so drafts
    // written in the same second still get different names.
    const QString name = Clock::shared().now().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-')
                       + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".eml");
    const QString path = QDir(folder).absoluteFilePath(name);
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a short write or a failed commit leaves no
    // partial draft.
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size() || !file.commit()) {
        ConsoleLog::log(QStringLiteral("Mail: the draft could not be written to %1").arg(path));
        return std::nullopt;
    }
    return path;
}
