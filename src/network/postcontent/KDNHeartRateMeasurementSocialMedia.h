#pragma once
// The facts of a shared heart-rate measurement, from which the server writes the social post: the
// rate, its type (1 to 5), the user's average resting rate (-1 without any resting measurement),
// how many measurements the user has, and the measurement's server id (0 while it has none). A
// plain, copyable value.
#include <QtGlobal>

class KDNHeartRateMeasurementSocialMedia {
public:
    int heartRate = 0;
    int measurementType = 0;
    int averageRestingHeartRate = 0;
    int numberOfMeasurements = 0;
    quint64 sportSessionId = 0;
};
