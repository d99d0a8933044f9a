/*
 * Reads a whole file and returns its top-level JSON object as a variant map, logging through
 * ConsoleLog only when the file opened but held no object.
 */
#include "platform/JsonFile.h"

#include "platform/ConsoleLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QVariantMap JsonFile::readObject(const QString &path, const QString &owner, bool *found)
{
    // found is cleared first so that every early return reports false.
    if (found)
        *found = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        ConsoleLog::log(QStringLiteral("%1: %2 is not a JSON object (%3)").arg(owner, path, error.errorString()));
        return {};
    }
    if (found)
        *found = true;
    return document.object().toVariantMap();
}
