#pragma once
// A context that never saves: it never reports changes and its save does nothing, so whatever is
// inserted or changed in it stays a working copy that never reaches its parent or the store file.
// A private-queue context whose parent is the main-thread context; same threading rules as any
// context. A record made in it keeps it alive. Its save always succeeds.
#include "database/store/KDManagedObjectContext.h"

class NSTransientManagedObjectContext : public KDManagedObjectContext {
public:
    // A new transient context under `parent` (normally a store's main-thread context).
    static std::shared_ptr<NSTransientManagedObjectContext> create(const KDManagedObjectContextPtr &parent);
    // The one shared transient context of the default store, made on first use and kept for the
    // life of that store. Null when there is no default store.
    static KDManagedObjectContextPtr transientContext();

    bool isTransient() const override { return true; }
    bool hasChanges() const override { return false; }
    KDDatabaseError save() override { return KDDatabaseError(); }

protected:
    explicit NSTransientManagedObjectContext(const KDManagedObjectContextPtr &parent);
};
