#pragma once
// The enumeration names a style value may use (text alignments, bar metrics, control states and
// content alignments) and their integer values. Stateless; callable from any thread.
#include <QHash>
#include <QString>

class KDStyleSheetEnumLoader {
public:
    // A new table of the supported names.
    static QHash<QString, int> loadSupportedEnums();
};
