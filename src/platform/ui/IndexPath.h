#pragma once
// A row's place in a table (or an item's in a collection): section and row. A value type.
#include <QHashFunctions>
#include <QMetaType>

struct IndexPath {
    int section = 0;
    int row = 0;

    static IndexPath forRow(int row, int section) { return IndexPath{section, row}; }
    // Collections count items where tables count rows: the same place.
    static IndexPath forItem(int item, int section) { return IndexPath{section, item}; }
    int item() const { return row; }

    bool operator==(const IndexPath &other) const { return section == other.section && row == other.row; }
    bool operator!=(const IndexPath &other) const { return !(*this == other); }
    bool operator<(const IndexPath &other) const
    {
        return section != other.section ? section < other.section : row < other.row;
    }
};

inline size_t qHash(const IndexPath &path, size_t seed = 0)
{
    return qHashMulti(seed, path.section, path.row);
}

Q_DECLARE_METATYPE(IndexPath)
