/*
 * Builds transient contexts as private-queue children that share their parent's store and store
 * instance id, and looks up the default store's shared one.
 */
#include "database/store/NSTransientManagedObjectContext.h"

#include "database/store/KDPersistentStore.h"

NSTransientManagedObjectContext::NSTransientManagedObjectContext(const KDManagedObjectContextPtr &parent)
    : KDManagedObjectContext(ConcurrencyType::PrivateQueue, parent, parent->m_store, parent->storeInstanceId())
{
}

std::shared_ptr<NSTransientManagedObjectContext> NSTransientManagedObjectContext::create(const KDManagedObjectContextPtr &parent)
{
    if (!parent)
        return nullptr;
    // Built with new because the constructor is protected and std::make_shared cannot reach it.
    return std::shared_ptr<NSTransientManagedObjectContext>(new NSTransientManagedObjectContext(parent));
}

KDManagedObjectContextPtr NSTransientManagedObjectContext::transientContext()
{
    const std::shared_ptr<KDPersistentStore> store = KDPersistentStore::defaultStore();
    return store ? store->transientContext() : nullptr;
}
