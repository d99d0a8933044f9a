#pragma once
// What the class operations of a record class need to know about it: its name (for log lines), the
// entity its records wrap, and its property mapping (entity attribute name -> record property
// name) for the names that queries may use. A plain value.
#include "database/store/KDEntityDescription.h"

#include <QHash>
#include <QString>

struct KDRecordClass {
    QString name;
    const KDEntityDescription *entity = nullptr;
    QHash<QString, QString> mapping;
};
