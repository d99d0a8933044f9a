#pragma once
// Finding style-sheet files, and trimming the names and values read from them. A sheet is a bundle resource of type "yaml", looked up in the bundle's
// "stylesheets" folder, then at its top level and in its language folders. Stateless; any thread.
#include <QString>

class Bundle;

class KDStyleSheetTools {
public:
    // `name` itself when a file exists at that path; otherwise the sheet resource of that name in
    // `bundle`; empty when neither exists. For the sheet an application asks for by name or path.
    static QString getFullFilePath(const QString &name, const Bundle &bundle);
    // The sheet resource of that name in `bundle` only, for names read from sheet files: empty when
    // absent or when the name is not a plain resource name (see `isResourceName`).
    static QString resourcePath(const QString &name, const Bundle &bundle);
    // A plain resource name: not empty, no path separator, no "..".
    static bool isResourceName(const QString &name);
    // The folder of the bundle that holds the sheets.
    static QString sheetFolder();
    // `text` without the spaces and tabs at both ends (other white space is kept).
    static QString trimSpacesAndTabs(const QString &text);
};
