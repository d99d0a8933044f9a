#pragma once
// Looks at a store file before the store opens it, without changing it: through a read-only
// connection, and only when the file exists. A file the store cannot safely write is refused with
// its own code, before anything (the journal mode included) is changed:
//   ReadOnly       the file, or the folder that must hold its journal, is not writable by its owner
//   NotAStore      the file is no SQLite database
//   Damaged        SQLite's quick check of the pages fails
//   ForeignSchema  the database holds tables, views or triggers that this store never makes, or
//                  one of its tables without the store's key column
// An empty or missing file, and a store of this application of any older schema, pass.
// Stateless; any thread.
#include "database/store/KDDatabaseError.h"
#include "database/store/KDStoreSchema.h"

#include <QString>

class KDStoreFileCheck {
public:
    static KDDatabaseError examine(const QString &filePath, const KDStoreSchema &schema);

    // The table of the store's own facts (its UUID, the last keys handed out) and the key column of
    // every entity table.
    static const QString kMetadataTable; // "kd_metadata"
    static const QString kPrimaryKey;    // "_pk"
};
