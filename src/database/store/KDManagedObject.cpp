/*
 * Reads and writes an object's attributes by name, converting between the record form and the
 * stored form with KDStoreValue, and sends every stored read and write through the owning context,
 * which answers from its pending changes, its parents' or the store file. Writes convert first and
 * call setStoredValue only when the conversion succeeds, so a refused value never reaches the
 * context's pending changes. Secrets kept in memory live in a per-object map behind its own mutex,
 * apart from the context's locks.
 */
#include "database/store/KDManagedObject.h"

#include "database/store/KDManagedObjectContext.h"
#include "database/store/KDPersistentStore.h"
#include "database/store/KDStoreValue.h"
#include "platform/ConsoleLog.h"

KDManagedObject::KDManagedObject(std::shared_ptr<KDManagedObjectContext> context, const KDEntityDescription &entity, qint64 key)
    : m_context(std::move(context))
    , m_entity(&entity)
    , m_key(key)
{
}

QString KDManagedObject::objectURI() const
{
    // The URI is built from the context's store UUID, so every object of a context chain carries
    // the UUID of that chain's store.
    return KDPersistentStore::uriFor(m_context->storeUUID(), m_entity->name(), m_key);
}

QVariant KDManagedObject::valueForKey(const QString &attribute) const
{
    const int index = m_entity->indexOfAttribute(attribute);
    // An unknown attribute name answers an invalid QVariant (nil) without asking the context.
    if (index < 0)
        return {};
    // The context answers the stored form; fromStorage turns it back into the record form for the
    // attribute's declared type.
    return KDStoreValue::fromStorage(m_entity->attribute(index).type, storedValue(index));
}

KDDatabaseError KDManagedObject::setValueForKey(const QString &attribute, const QVariant &value)
{
    const int index = m_entity->indexOfAttribute(attribute);
    if (index < 0) {
        const KDDatabaseError error(KDDatabaseError::InvalidValue,
                                    QStringLiteral("%1 has no attribute \"%2\"").arg(m_entity->name(), attribute));
        ConsoleLog::log(QStringLiteral("Store: %1").arg(error.message()));
        return error;
    }
    QVariant stored;
    // Conversion happens before any change is recorded, so a refused value leaves the context's
    // pending changes as they were.
    const KDDatabaseError error = KDStoreValue::toStorage(m_entity->attribute(index).type, value, &stored);
    if (!error.ok()) {
        ConsoleLog::log(QStringLiteral("Store: %1.%2 keeps its value; refused %3").arg(m_entity->name(), attribute, error.message()));
        return error;
    }
    // The position is used from here on: the context keeps pending values by attribute index, not
    // by name.
    setStoredValue(index, stored);
    return KDDatabaseError();
}

QVariant KDManagedObject::storedValue(int attribute) const
{
    return m_context->readStoredValue(*this, attribute);
}

void KDManagedObject::setStoredValue(int attribute, const QVariant &stored)
{
    m_context->writeStoredValue(*this, attribute, stored);
}

QString KDManagedObject::memorySecret(const QString &name) const
{
    std::lock_guard<std::mutex> lock(m_secretMutex);
    return m_memorySecrets.value(name);
}

void KDManagedObject::setMemorySecret(const QString &name, const QString &secret)
{
    std::lock_guard<std::mutex> lock(m_secretMutex);
    // A null secret clears the entry, so memorySecret then answers a null QString, as it does for
    // a name that was never set.
    if (secret.isNull())
        m_memorySecrets.remove(name);
    else
        m_memorySecrets.insert(name, secret);
}
