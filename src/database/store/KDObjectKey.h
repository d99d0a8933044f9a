#pragma once
// The identity of one stored object inside a store: its entity (by position in the schema) and its
// row key. Keys are handed out when an object is created and never change, so the identity is the
// same before and after the object is saved. A plain value.
#include <QtGlobal>

#include <cstddef>
#include <functional>

struct KDObjectKey {
    int entity = -1;
    qint64 key = 0;

    bool isValid() const { return entity >= 0 && key > 0; }
    bool operator==(const KDObjectKey &other) const { return entity == other.entity && key == other.key; }
    bool operator!=(const KDObjectKey &other) const { return !(*this == other); }
};

template <>
struct std::hash<KDObjectKey> {
    size_t operator()(const KDObjectKey &k) const noexcept
    {
        return std::hash<qint64>()(k.key * 31 + k.entity);
    }
};
