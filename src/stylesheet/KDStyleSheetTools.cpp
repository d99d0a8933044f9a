/*
 * Resolves style-sheet names to files in the bundle and trims text read from sheets.
 * getFullFilePath accepts an existing path first and otherwise falls back to resourcePath.
 * resourcePath refuses any name isResourceName rejects, then asks the bundle for a "yaml" resource
 * in sheetFolder.
 */
#include "stylesheet/KDStyleSheetTools.h"

#include "platform/Bundle.h"

#include <QFileInfo>

QString KDStyleSheetTools::sheetFolder()
{
    return QStringLiteral("stylesheets");
}

bool KDStyleSheetTools::isResourceName(const QString &name)
{
    // Also refuses any ".." inside a name (so "a..b" fails) and a NUL character.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QStringLiteral("..")) && !name.contains(QChar(0));
}

QString KDStyleSheetTools::resourcePath(const QString &name, const Bundle &bundle)
{
    if (!isResourceName(name))
        return QString();
    const QString path = bundle.pathForResource(name, QStringLiteral("yaml"), sheetFolder());
    // The bundle's answer counts only if it is a regular file; a directory or a missing file gives
    // empty.
    return QFileInfo(path).isFile() ? path : QString();
}

QString KDStyleSheetTools::getFullFilePath(const QString &name, const Bundle &bundle)
{
    if (name.isEmpty())
        return QString();
    // A relative name is tried against the working directory first, so a file there shadows a
    // bundle sheet of the same name.
    if (QFileInfo(name).isFile())
        return name;
    return resourcePath(name, bundle);
}

QString KDStyleSheetTools::trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Example: "\t base \n" becomes "base \n", since the final line feed is neither a space nor a
    // tab.
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    return text.mid(start, end - start);
}
