#pragma once
// The server's answer for one uploaded measurement: the measurement's date (by which the client
// finds it), the server id and the server's update time. A plain, copyable value.
#include <QDateTime>

class KDNHeartRateMeasurementSummary {
public:
    QDateTime date;
    int clientLocalId = 0; // never filled
    qint64 serverId = 0;
    QDateTime updatedAt;
};
