#pragma once
// What a fetch asks for: the objects of one entity that match a predicate (all when none is given),
// sorted by one attribute (creation order when none is given; ties in creation order). The
// predicate must use the entity's attribute names. A plain value; the fetch reports what is wrong
// with it (KDManagedObjectContext::executeFetchRequest).
#include "database/predicate/KDPredicate.h"
#include "database/store/KDEntityDescription.h"

#include <QString>

#include <optional>

struct KDFetchRequest {
    const KDEntityDescription *entity = nullptr;
    std::optional<KDPredicate> predicate;
    QString sortAttribute;
    bool ascending = true;
};
