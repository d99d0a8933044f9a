#pragma once
// One value of an achievement item's state: its type ("type") and the value as text ("value"; a
// number gives its decimal text). A plain, copyable value.
#include <QString>

class KDNetworkGamificationDataValue {
public:
    QString valueType;
    QString value;

    // "<value> (<type>)".
    QString description() const;
};
