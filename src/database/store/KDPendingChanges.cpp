/*
 * Keeps the pending changes of one entity for one context, by row key: each Change is an Insert
 * (every attribute set), an Update (only the attributes its mask marks) or a Delete, stamped with
 * a generation. Optional per-attribute indexes map a normalized value to the keys whose change
 * sets it, and list the keys that are Updates; m_inserts lists the Inserts. Every mutator takes
 * the old change out of the indexes before altering it and puts the result back after, so the
 * indexes always mirror m_changes. merge folds a change from another level into this one, and
 * takeAll empties the changes for a push.
 */
#include "database/store/KDPendingChanges.h"

#include <cmath>

// --- Value keys

KDPendingChanges::ValueKey KDPendingChanges::ValueKey::of(const QVariant &stored)
{
    ValueKey key;
    switch (stored.typeId()) {
    case QMetaType::LongLong:
        key.type = Type::Integer;
        key.integer = stored.toLongLong();
        break;
    case QMetaType::Double: {
        const double real = stored.toDouble();
        // Reals that hold a whole number within the integer range compare equal to that integer.
        if (std::isnan(real)) {
            key.type = Type::NaN;
        } else if (real == std::floor(real) && real >= -9223372036854775808.0 && real < 9223372036854775808.0) {
            key.type = Type::Integer;
            key.integer = qint64(real);
        } else {
            key.type = Type::Real;
            key.real = real;
        }
        break;
    }
    case QMetaType::QString:
        key.type = Type::Text;
        key.text = stored.toString().toUtf8();
        break;
    default:
        break; // nil
    }
    return key;
}

bool KDPendingChanges::ValueKey::operator==(const ValueKey &other) const
{
    if (type != other.type)
        return false;
    switch (type) {
    case Type::Integer: return integer == other.integer;
    case Type::Real: return real == other.real;
    case Type::Text: return text == other.text;
    case Type::Nil:
    // All NaNs form one key here, unlike double ==, so NaN values share one index bucket, as nils
    // do.
    case Type::NaN: return true;
    }
    return false;
}

size_t KDPendingChanges::ValueKeyHash::operator()(const ValueKey &key) const noexcept
{
    // The type is mixed into every hash so that, for example, an integer and a text whose own
    // hashes match still usually land apart.
    const size_t type = size_t(key.type) * 0x9E3779B97F4A7C15ull;
    switch (key.type) {
    case ValueKey::Type::Integer: return type ^ std::hash<qint64>()(key.integer);
    case ValueKey::Type::Real: return type ^ std::hash<double>()(key.real);
    case ValueKey::Type::Text: return type ^ size_t(qHash(key.text));
    case ValueKey::Type::Nil:
    case ValueKey::Type::NaN: return type;
    }
    return type;
}

// --- Changes

const KDPendingChanges::Change *KDPendingChanges::find(qint64 key) const
{
    auto it = m_changes.find(key);
    return it == m_changes.end() ? nullptr : &it->second;
}

bool KDPendingChanges::setsAttribute(const Change &change, int attribute)
{
    // A Delete sets no attribute, so it never has index entries.
    return change.kind == Kind::Insert || (change.kind == Kind::Update && change.mask[size_t(attribute)]);
}

void KDPendingChanges::indexValue(AttributeIndex &index, qint64 key, const QVariant &stored)
{
    index.byValue[ValueKey::of(stored)].insert(key);
}

void KDPendingChanges::unindexValue(AttributeIndex &index, qint64 key, const QVariant &stored)
{
    auto it = index.byValue.find(ValueKey::of(stored));
    if (it == index.byValue.end())
        return;
    it->second.erase(key);
    if (it->second.empty())
        index.byValue.erase(it);
}

void KDPendingChanges::addToIndexes(qint64 key, const Change &change)
{
    if (change.kind == Kind::Insert)
        m_inserts.insert(key);
    // Only attributes that ensureIndex has made an index for are tracked; the updated set takes
    // Update keys only, never Inserts.
    for (auto &[attribute, index] : m_indexes) {
        if (!setsAttribute(change, attribute))
            continue;
        indexValue(index, key, change.values[size_t(attribute)]);
        if (change.kind == Kind::Update)
            index.updated.insert(key);
    }
}

void KDPendingChanges::removeFromIndexes(qint64 key, const Change &change)
{
    if (change.kind == Kind::Insert)
        m_inserts.erase(key);
    for (auto &[attribute, index] : m_indexes) {
        if (!setsAttribute(change, attribute))
            continue;
        unindexValue(index, key, change.values[size_t(attribute)]);
        index.updated.erase(key);
    }
}

void KDPendingChanges::insert(qint64 key, quint64 generation)
{
    Change change;
    change.kind = Kind::Insert;
    change.values.resize(size_t(m_attributeCount));
    change.mask.assign(size_t(m_attributeCount), 1);
    change.generation = generation;
    // Re-inserting over an existing change drops that change's index entries first; the new Insert
    // then replaces it whole, with all values nil and a full mask.
    if (const Change *existing = find(key))
        removeFromIndexes(key, *existing);
    addToIndexes(key, change);
    m_changes[key] = std::move(change);
}

bool KDPendingChanges::setValue(qint64 key, int attribute, const QVariant &stored, quint64 generation, Kind *kind)
{
    auto it = m_changes.find(key);
    // The first write to a key with no change here starts an empty-mask Update, so only the
    // attributes written later count as set.
    if (it == m_changes.end()) {
        Change change;
        change.kind = Kind::Update;
        change.values.resize(size_t(m_attributeCount));
        change.mask.assign(size_t(m_attributeCount), 0);
        it = m_changes.emplace(key, std::move(change)).first;
    }
    Change &change = it->second;
    if (change.kind == Kind::Delete)
        return false; // a deleted object takes no more changes
    auto indexIt = m_indexes.find(attribute);
    if (indexIt != m_indexes.end()) {
        AttributeIndex &index = indexIt->second;
        // The old value is unindexed only when this change had set it; otherwise nothing of the
        // key is indexed under the attribute yet.
        if (setsAttribute(change, attribute))
            unindexValue(index, key, change.values[size_t(attribute)]);
        indexValue(index, key, stored);
        if (change.kind == Kind::Update)
            index.updated.insert(key);
    }
    change.values[size_t(attribute)] = stored;
    change.mask[size_t(attribute)] = 1;
    change.generation = generation;
    // The caller learns whether the write landed on an Insert or an Update.
    if (kind)
        *kind = change.kind;
    return true;
}

bool KDPendingChanges::remove(qint64 key, quint64 generation)
{
    // Answers true only when the key was inserted in this context: the change is dropped whole.
    // Otherwise, even with no change here, a Delete replaces whatever was held and the answer is
    // false; an Update of key 7, say, becomes a bare Delete.
    auto it = m_changes.find(key);
    if (it != m_changes.end()) {
        removeFromIndexes(key, it->second);
        if (it->second.kind == Kind::Insert) {
            m_changes.erase(it); // never left this context: nothing to delete anywhere else
            return true;
        }
    }
    Change change;
    change.kind = Kind::Delete;
    change.generation = generation;
    m_changes[key] = std::move(change);
    return false;
}

void KDPendingChanges::merge(qint64 key, Change &&incoming, quint64 generation)
{
    auto it = m_changes.find(key);
    if (it == m_changes.end()) {
        // A key new to this level takes the incoming change as it is, restamped and with inFlight
        // cleared.
        incoming.generation = generation;
        incoming.inFlight = false;
        addToIndexes(key, incoming);
        m_changes.emplace(key, std::move(incoming));
        return;
    }
    Change &existing = it->second;
    removeFromIndexes(key, existing);
    switch (incoming.kind) {
    case Kind::Insert:
        // An incoming Insert replaces whatever this level held, Delete included.
        existing = std::move(incoming);
        existing.generation = generation;
        break;
    case Kind::Update:
        if (existing.kind == Kind::Delete)
            break; // deleted here already: the deletion wins
        // The masks unite and the incoming values win where set: existing mask {1,0,0} and
        // incoming {0,1,0} give {1,1,0}. Over an Insert the kind stays Insert.
        for (int i = 0; i < m_attributeCount; ++i) {
            if (incoming.mask[size_t(i)]) {
                existing.values[size_t(i)] = incoming.values[size_t(i)];
                existing.mask[size_t(i)] = 1;
            }
        }
        existing.generation = generation;
        break;
    case Kind::Delete:
        // An Insert marked in flight through setInFlight is not dropped but turned into a Delete.
        if (existing.kind == Kind::Insert && !existing.inFlight) {
            m_changes.erase(it); // never reached the file
            return;
        }
        existing.kind = Kind::Delete;
        existing.values.clear();
        existing.mask.clear();
        existing.generation = generation;
        break;
    }
    // Re-indexes under the resulting kind; a Delete adds nothing.
    addToIndexes(key, existing);
}

void KDPendingChanges::erase(qint64 key)
{
    auto it = m_changes.find(key);
    if (it == m_changes.end())
        return;
    removeFromIndexes(key, it->second);
    m_changes.erase(it);
}

void KDPendingChanges::setInFlight(qint64 key, bool inFlight)
{
    auto it = m_changes.find(key);
    if (it != m_changes.end())
        it->second.inFlight = inFlight;
}

void KDPendingChanges::turnIntoUpdate(qint64 key)
{
    auto it = m_changes.find(key);
    if (it == m_changes.end() || it->second.kind != Kind::Insert)
        return;
    removeFromIndexes(key, it->second);
    it->second.kind = Kind::Update;
    // A full mask keeps every value overriding what lies below, and the key leaves m_inserts.
    it->second.mask.assign(it->second.values.size(), 1);
    addToIndexes(key, it->second);
}

std::unordered_map<qint64, KDPendingChanges::Change> KDPendingChanges::takeAll()
{
    std::unordered_map<qint64, Change> taken;
    taken.swap(m_changes);
    m_inserts.clear();
    // The indexes are emptied, not erased, so the attributes stay indexed and ensureIndex returns
    // early for them afterwards.
    for (auto &entry : m_indexes)
        entry.second = AttributeIndex();
    return taken;
}

void KDPendingChanges::ensureIndex(int attribute)
{
    // Attributes out of range, or already indexed, are ignored.
    if (attribute < 0 || attribute >= m_attributeCount || m_indexes.count(attribute))
        return;
    AttributeIndex &index = m_indexes[attribute];
    // A new index is filled from the changes already held, so it matches m_changes from the start.
    for (const auto &[key, change] : m_changes) {
        if (!setsAttribute(change, attribute))
            continue;
        indexValue(index, key, change.values[size_t(attribute)]);
        if (change.kind == Kind::Update)
            index.updated.insert(key);
    }
}

const KDPendingChanges::AttributeIndex *KDPendingChanges::index(int attribute) const
{
    // Null when no index was made for the attribute.
    auto it = m_indexes.find(attribute);
    return it == m_indexes.end() ? nullptr : &it->second;
}
