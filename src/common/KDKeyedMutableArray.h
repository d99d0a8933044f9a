#pragma once
// An ordered, mutable list of objects in which some objects can also be found by a key.
//
// Two parts: the list (what count, index access, iteration and sorting see) and a map from key to
// object; a keyed object is also in the list, and objects may be in the list without a key.
// Objects are compared with their own `==` (for shared pointers: the same object). A missing object
// reads as a default-constructed `T` (a null pointer for pointer types). Indexes must lie inside the
// list: an index outside it stops the program, as for any array. Not thread-safe: one thread at a
// time (its owner's) uses a keyed array. The array owns copies of its objects and keys.
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

template <typename T, typename Key = QString>
class KDKeyedMutableArray {
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    KDKeyedMutableArray() = default;
    explicit KDKeyedMutableArray(std::size_t capacity) { m_backingStore.reserve(capacity); }

    static KDKeyedMutableArray array() { return KDKeyedMutableArray(); }
    static KDKeyedMutableArray arrayWithCapacity(std::size_t capacity) { return KDKeyedMutableArray(capacity); }

    // --- keyed access

    T objectForKey(const Key &key) const
    {
        auto it = m_keyedObjects.find(key);
        return it == m_keyedObjects.end() ? T() : it->second;
    }
    T objectForKeyedSubscript(const Key &key) const { return objectForKey(key); }
    bool containsKey(const Key &key) const { return m_keyedObjects.count(key) != 0; }

    // Replaces what the key had: that object leaves the list (every entry equal to it); the new
    // object is appended at the end and mapped to the key.
    void setObject(const T &object, const Key &key)
    {
        auto it = m_keyedObjects.find(key);
        if (it != m_keyedObjects.end())
            removeFromList(it->second);
        m_backingStore.push_back(object);
        m_keyedObjects[key] = object;
    }

    // Inserts at the index and maps the key to the object; an object the key had stays in the list.
    void insertObject(const T &object, std::size_t index, const Key &key)
    {
        checkIndex(index, m_backingStore.size() + 1);
        m_backingStore.insert(m_backingStore.begin() + static_cast<std::ptrdiff_t>(index), object);
        m_keyedObjects[key] = object;
    }

    // Replaces the entry at the index and maps the key to the new object.
    void replaceObjectAtIndex(std::size_t index, const T &object, const Key &key)
    {
        checkIndex(index, m_backingStore.size());
        m_backingStore[index] = object;
        m_keyedObjects[key] = object;
    }

    // Removes the key's mapping and every list entry equal to its object.
    void removeObjectForKey(const Key &key)
    {
        auto it = m_keyedObjects.find(key);
        if (it == m_keyedObjects.end())
            return;
        const T object = it->second;
        m_keyedObjects.erase(it);
        removeFromList(object);
    }

    // The keys, in no defined order.
    std::vector<Key> allKeys() const
    {
        std::vector<Key> keys;
        keys.reserve(m_keyedObjects.size());
        for (const auto &entry : m_keyedObjects)
            keys.push_back(entry.first);
        return keys;
    }

    // --- list access

    std::size_t count() const { return m_backingStore.size(); }
    bool isEmpty() const { return m_backingStore.empty(); }
    const T &objectAtIndex(std::size_t index) const
    {
        checkIndex(index, m_backingStore.size());
        return m_backingStore[index];
    }
    const T &objectAtIndexedSubscript(std::size_t index) const { return objectAtIndex(index); }
    const T &operator[](std::size_t index) const { return objectAtIndex(index); }
    const T &lastObject() const { return objectAtIndex(m_backingStore.size() - 1); }

    // Removes the mapping of the first key (in the map's order) whose object equals the entry, then
    // the entry itself.
    void removeObjectAtIndex(std::size_t index)
    {
        checkIndex(index, m_backingStore.size());
        const T &object = m_backingStore[index];
        for (auto it = m_keyedObjects.begin(); it != m_keyedObjects.end(); ++it) {
            if (it->second == object) {
                m_keyedObjects.erase(it);
                break;
            }
        }
        m_backingStore.erase(m_backingStore.begin() + static_cast<std::ptrdiff_t>(index));
    }
    void removeLastObject() { removeObjectAtIndex(m_backingStore.size() - 1); }
    void removeAllObjects()
    {
        m_backingStore.clear();
        m_keyedObjects.clear();
    }

    // These change the list only; keys are not touched.
    void addObject(const T &object) { m_backingStore.push_back(object); }
    void insertObject(const T &object, std::size_t index)
    {
        checkIndex(index, m_backingStore.size() + 1);
        m_backingStore.insert(m_backingStore.begin() + static_cast<std::ptrdiff_t>(index), object);
    }
    void replaceObjectAtIndex(std::size_t index, const T &object)
    {
        checkIndex(index, m_backingStore.size());
        m_backingStore[index] = object;
    }

    // Sorts the list (stably) with a "comes before" comparison; keys are not touched.
    void sortUsingComparator(const std::function<bool(const T &, const T &)> &lessThan)
    {
        std::stable_sort(m_backingStore.begin(), m_backingStore.end(), lessThan);
    }

    const_iterator begin() const { return m_backingStore.begin(); }
    const_iterator end() const { return m_backingStore.end(); }
    const std::vector<T> &objects() const { return m_backingStore; }

private:
    void removeFromList(const T &object)
    {
        const T copy = object; // `object` may live in the list itself
        m_backingStore.erase(std::remove(m_backingStore.begin(), m_backingStore.end(), copy), m_backingStore.end());
    }

    static void checkIndex(std::size_t index, std::size_t limit)
    {
        if (index >= limit)
            qFatal("KDKeyedMutableArray: index %zu beyond bounds (%zu)", index, limit);
    }

    std::vector<T> m_backingStore;
    std::map<Key, T> m_keyedObjects;
};
