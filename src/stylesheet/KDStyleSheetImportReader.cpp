/*
 * Turns the "#import" lines of sheets into a depth-first load list. parseImports resolves the
 * requested name, as a path or a resource, and hands it to readFile. readFile records the file,
 * scans its lines through KDStyleSheetLineReader, and recurses into each resource import not yet
 * taken. m_importFilesDict and m_takenFiles persist across calls on one reader, so a later
 * parseImports skips files already listed. m_reading is only the current chain, and serves to tell
 * a cycle from an import two sheets share.
 */
#include "stylesheet/KDStyleSheetImportReader.h"

#include "stylesheet/KDStyleSheetLineReader.h"
#include "stylesheet/KDStyleSheetTools.h"

#include <QFileInfo>

namespace {
// The trailing space belongs to the prefix, so "#imported" or "#import<tab>x" is not an import
// line.
const QString importPrefix = QStringLiteral("#import ");
}

KDStyleSheetImportReader::KDStyleSheetImportReader(const Bundle &bundle, Warning warning)
    : m_bundle(bundle)
    , m_warning(std::move(warning))
{
}

std::optional<QString> KDStyleSheetImportReader::importNameInLine(const QString &trimmedLine)
{
    // The match is case sensitive and assumes leading white space is already gone. Example:
    // "#import base # shared" becomes "base " after the cut at '#', then "base".
    if (!trimmedLine.startsWith(importPrefix))
        return std::nullopt;
    QString name = trimmedLine.mid(importPrefix.size());
    const qsizetype comment = name.indexOf(QLatin1Char('#'));
    if (comment >= 0)
        name.truncate(comment);
    return KDStyleSheetTools::trimSpacesAndTabs(name);
}

std::optional<QStringList> KDStyleSheetImportReader::parseImports(const QString &name)
{
    // Checked by name only here; a name already taken gives none, just like a missing file.
    if (m_importFilesDict.contains(name))
        return std::nullopt;
    // A real path is accepted for the requested sheet, unlike names read inside sheets, which must
    // be resource names.
    const QString path = KDStyleSheetTools::getFullFilePath(name, m_bundle);
    if (path.isEmpty()) {
        if (m_warning)
            m_warning(name, QStringLiteral("no style sheet of that name"));
        return std::nullopt;
    }
    return readFile(name, path);
}

QStringList KDStyleSheetImportReader::readFile(const QString &name, const QString &path)
{
    // Recorded before reading, so that a chain of imports leading back here adds nothing.
    m_importFilesDict.insert(name, path);
    // Keyed by canonical path so the same file reached under another name or path is recognised as
    // taken.
    m_takenFiles.insert(QFileInfo(path).canonicalFilePath());
    m_reading << name;
    const QString fileName = QFileInfo(path).fileName();

    QStringList list;
    KDStyleSheetLineReader reader(path);
    // An unopened file adds nothing, so the list is just [name]. A line that is not valid UTF-8
    // reads as none and ends this file's scan.
    while (reader.isOpen()) {
        const std::optional<QString> line = reader.readTrimmedLine();
        if (!line)
            break;
        const std::optional<QString> imported = importNameInLine(*line);
        // Lines that are not imports, and "#import" with nothing before a '#', are skipped without
        // a warning.
        if (!imported || imported->isEmpty())
            continue;
        const QString &importName = *imported;
        if (!KDStyleSheetTools::isResourceName(importName)) {
            if (m_warning)
                m_warning(fileName, QStringLiteral("import \"%1\" refused: an import names a style sheet of the bundle, "
                                                   "without path")
                                        .arg(importName));
            continue;
        }
        const QString importPath = m_importFilesDict.contains(importName)
            ? m_importFilesDict.value(importName)
            : KDStyleSheetTools::resourcePath(importName, m_bundle);
        if (importPath.isEmpty()) {
            if (m_warning)
                m_warning(fileName, QStringLiteral("import \"%1\": no style sheet of that name").arg(importName));
            continue;
        }
        // Example: a imports b and c, and both import d. Reading b lists d. In c, d is taken but
        // not on the chain [a, c], so there is no warning. The result is d, b, c, a.
        if (m_importFilesDict.contains(importName) || m_takenFiles.contains(QFileInfo(importPath).canonicalFilePath())) {
            // Already in the list; a warning only when it is a cycle, not for a file two sheets share.
            bool cycle = m_reading.contains(importName);
            // Comparing canonical paths also catches a cycle that comes back to a file of the
            // chain under a different name, such as a top sheet given by full path.
            for (const QString &reading : std::as_const(m_reading))
                cycle = cycle || QFileInfo(m_importFilesDict.value(reading)).canonicalFilePath()
                                     == QFileInfo(importPath).canonicalFilePath();
            if (cycle && m_warning)
                m_warning(fileName, QStringLiteral("import \"%1\" leads back to a sheet being read (%2); cut")
                                        .arg(importName, (m_reading + QStringList{importName}).join(QStringLiteral(" > "))));
            continue;
        }
        // Recursion is bounded by the number of distinct files, since each file is recorded before
        // its imports are read.
        list << readFile(importName, importPath);
    }
    list << name;
    // Balances the push at the start; every way out of the loop reaches this.
    m_reading.removeLast();
    return list;
}
