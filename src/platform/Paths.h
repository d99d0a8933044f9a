#pragma once
// Where the application keeps its files.
//
// The data folder holds the store, user defaults, settings overrides and logs; Documents holds
// downloadable bundles and images; Caches holds what can be thrown away. The root is
// $KD_DATA_DIR when set, otherwise $XDG_DATA_HOME/pulsory (~/.local/share/pulsory); a test sets its
// own root with `setRoot`. Folders are created on first use. Thread-safe.
//
// What the application keeps is private (health data, the e-mail address): the folders are made,
// or set, readable by their owner only (0700), and before the first of them is made the process
// creates every file readable and writable by its owner only (umask 077), so the store, its
// journal, user defaults, analytics and caches are 0600 whoever writes them.
#include <QString>

class Paths {
public:
    static QString dataDirectory();
    static QString documentsDirectory();
    static QString cachesDirectory();
    static QString temporaryDirectory();
    // Overrides the root (empty restores the default).
    static void setRoot(const QString &root);
};
