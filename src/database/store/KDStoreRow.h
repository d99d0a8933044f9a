#pragma once
// A snapshot of one row as the store file held it: the stored values in attribute order, or no row
// at all. Snapshots are shared by the objects that read them and never change; when a save writes
// the row again, the store marks the old snapshot superseded and readers load a fresh one.
#include <QVariant>

#include <atomic>
#include <vector>

struct KDStoreRow {
    bool exists = false;
    std::vector<QVariant> values;
    mutable std::atomic<bool> superseded{false};
};
