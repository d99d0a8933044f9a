#pragma once
// The unsaved changes of one context to the objects of one entity: per object key an insert, an
// update (the attributes it sets) or a deletion, in the stored form of the values.
//
// A fetch must find the pending changes that can change its answer without looking at the others.
// For that the changes keep indexes, per attribute that fetches filter on (built on first use and
// kept up to date from then on): which changes give the attribute a given value, and which updates
// of stored rows set the attribute at all. With them a fetch costs what the rows it answers and the
// changes that touch its condition cost, whatever else the context holds.
//
// Not thread-safe: the owning context guards it with its mutex.
#include <QByteArray>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class KDPendingChanges {
public:
    enum class Kind { Insert, Update, Delete };
    struct Change {
        Kind kind = Kind::Update;
        std::vector<QVariant> values; // one per attribute; for updates only the masked ones count
        std::vector<char> mask;
        quint64 generation = 0;
        bool inFlight = false;        // root only: being written right now
    };

    // A stored value as an index key: two values have equal keys exactly when the store's
    // comparison finds them equal (an integer and a real of the same value, texts by their UTF-8
    // bytes); NaN, which equals nothing, has one key of its own.
    struct ValueKey {
        enum class Type { Nil, Integer, Real, NaN, Text } type = Type::Nil;
        qint64 integer = 0;
        double real = 0;
        QByteArray text;

        static ValueKey of(const QVariant &stored);
        bool operator==(const ValueKey &other) const;
    };
    struct ValueKeyHash {
        size_t operator()(const ValueKey &key) const noexcept;
    };

    struct AttributeIndex {
        // Changes (inserts and updates) that give the attribute the value.
        std::unordered_map<ValueKey, std::unordered_set<qint64>, ValueKeyHash> byValue;
        // Updates of stored rows (not inserts) that set the attribute.
        std::unordered_set<qint64> updated;
    };

    explicit KDPendingChanges(int attributeCount = 0) : m_attributeCount(attributeCount) {}

    bool empty() const { return m_changes.empty(); }
    size_t size() const { return m_changes.size(); }
    const Change *find(qint64 key) const;
    const std::unordered_map<qint64, Change> &changes() const { return m_changes; }
    const std::unordered_set<qint64> &inserts() const { return m_inserts; }

    // A new object with every value nil.
    void insert(qint64 key, quint64 generation);
    // Sets one attribute; false (nothing changed) when the object is deleted here.
    bool setValue(qint64 key, int attribute, const QVariant &stored, quint64 generation, Kind *kind);
    // Deletes the object: an insert made here is simply dropped (answers true), anything else
    // becomes a deletion.
    bool remove(qint64 key, quint64 generation);
    // Folds a child's change into this one (the child's values win; a deletion here wins over a
    // later update).
    void merge(qint64 key, Change &&incoming, quint64 generation);
    void erase(qint64 key);
    // Marks the change in flight or not (root only).
    void setInFlight(qint64 key, bool inFlight);
    // A change whose insert was written while it changed again: what is left is an update of every
    // attribute.
    void turnIntoUpdate(qint64 key);
    // Hands every change over and leaves this empty (the indexes stay built).
    std::unordered_map<qint64, Change> takeAll();

    // Builds the index of the attribute when it is not built yet.
    void ensureIndex(int attribute);
    // Null when the attribute has no index.
    const AttributeIndex *index(int attribute) const;

private:
    void addToIndexes(qint64 key, const Change &change);
    void removeFromIndexes(qint64 key, const Change &change);
    static bool setsAttribute(const Change &change, int attribute);
    static void indexValue(AttributeIndex &index, qint64 key, const QVariant &stored);
    static void unindexValue(AttributeIndex &index, qint64 key, const QVariant &stored);

    int m_attributeCount;
    std::unordered_map<qint64, Change> m_changes;
    std::unordered_set<qint64> m_inserts;
    std::unordered_map<int, AttributeIndex> m_indexes;
};
