#pragma once
// Works out which files a sheet loads, and in which order, from its "#import <name>" lines.
//
// An import line is any line that, trimmed, begins with "#import " (word and one space); the name is
// the rest of the line up to a "#" (the rest is a comment), trimmed. Import lines may stand anywhere;
// to YAML they are comments. An import names a sheet resource of the bundle only: a name with a path
// separator or ".." is refused with a warning, and so is a name that no resource has. Every reachable
// file is listed once, after the files it imports (depth first, in the order of the import lines),
// with the named sheet last; an import that leads back to a file still being read (a cycle) is cut
// with a warning. A line that is not valid UTF-8 ends the scan of its file.
//
// One reader per load, used on one thread. Warnings go to the callback given (file name, text).
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Bundle;

class KDStyleSheetImportReader {
public:
    using Warning = std::function<void(const QString &file, const QString &message)>;

    explicit KDStyleSheetImportReader(const Bundle &bundle, Warning warning = {});

    // The load list of the sheet `name` (a name or a path), or none when `name` was already taken
    // into the list or no file exists for it.
    std::optional<QStringList> parseImports(const QString &name);

    // Every name taken into the list so far, with the path of its file.
    const QHash<QString, QString> &importFilesDict() const { return m_importFilesDict; }
    QString pathForName(const QString &name) const { return m_importFilesDict.value(name); }

    // The name an import line names, or none when the (trimmed) line is no import line.
    static std::optional<QString> importNameInLine(const QString &trimmedLine);

private:
    QStringList readFile(const QString &name, const QString &path);

    const Bundle &m_bundle;
    Warning m_warning;
    QHash<QString, QString> m_importFilesDict;
    QSet<QString> m_takenFiles; // canonical paths of the files in the list
    QStringList m_reading; // the chain of files being read, outermost first
};
