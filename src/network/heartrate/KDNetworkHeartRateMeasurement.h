/*
 * Holds one measurement in plain members behind the getters and setters of the measurement
 * protocol, so code written against that protocol reads and writes it just as it does a stored
 * record. Each setter stores its argument as given, without checks or conversions.
 */
#pragma once
// One heart-rate measurement as it travels to and from the server: the eleven fields of a
// measurement, each of which may be nil (an invalid date, a null text, an empty optional). A plain,
// copyable value; any thread.
#include "database/KDHeartRateMeasurementProtocol.h"
#include "network/engine/KDNetworkObject.h"

class KDNetworkHeartRateMeasurement : public KDNetworkObject, public KDHeartRateMeasurementProtocol {
public:
    // A default-constructed value has every field nil: invalid dates, a null text and empty
    // optionals.
    KDNetworkHeartRateMeasurement() = default;
    KDNetworkHeartRateMeasurement(const KDNetworkHeartRateMeasurement &) = default;
    KDNetworkHeartRateMeasurement &operator=(const KDNetworkHeartRateMeasurement &) = default;

    QDateTime date() const override { return m_date; }
    void setDate(const QDateTime &date) override { m_date = date; }
    std::optional<qint64> clientLocalId() const override { return m_clientLocalId; }
    void setClientLocalId(std::optional<qint64> clientLocalId) override { m_clientLocalId = clientLocalId; }
    std::optional<int> heartRateValue() const override { return m_heartRateValue; }
    void setHeartRateValue(std::optional<int> heartRateValue) override { m_heartRateValue = heartRateValue; }
    std::optional<int> measurementType() const override { return m_measurementType; }
    void setMeasurementType(std::optional<int> measurementType) override { m_measurementType = measurementType; }
    std::optional<int> feelingId() const override { return m_feelingId; }
    void setFeelingId(std::optional<int> feelingId) override { m_feelingId = feelingId; }
    QString notes() const override { return m_notes; }
    void setNotes(const QString &notes) override { m_notes = notes; }
    std::optional<double> temperature() const override { return m_temperature; }
    void setTemperature(std::optional<double> temperature) override { m_temperature = temperature; }
    std::optional<double> measurementDuration() const override { return m_measurementDuration; }
    void setMeasurementDuration(std::optional<double> measurementDuration) override { m_measurementDuration = measurementDuration; }
    // The upload treats the presence of an id as already being on the server and skips that
    // measurement; the download matches stored records by this id.
    std::optional<qint64> serverId() const override { return m_serverId; }
    void setServerId(std::optional<qint64> serverId) override { m_serverId = serverId; }
    // The download keeps local values when a measurement with a server id has an invalid update
    // time and the server has not deleted it.
    QDateTime updatedAt() const override { return m_updatedAt; }
    void setUpdatedAt(const QDateTime &updatedAt) override { m_updatedAt = updatedAt; }
    // A valid time marks a deletion; the download hard-deletes a stored record once a valid time
    // has been copied in here.
    QDateTime deletedAt() const override { return m_deletedAt; }
    void setDeletedAt(const QDateTime &deletedAt) override { m_deletedAt = deletedAt; }

private:
    // The sync matches replies to measurements by this date in whole milliseconds, so measurements
    // taken in the same millisecond share a key.
    QDateTime m_date;
    std::optional<qint64> m_clientLocalId;
    std::optional<int> m_heartRateValue;
    std::optional<int> m_measurementType;
    std::optional<int> m_feelingId;
    QString m_notes;
    std::optional<double> m_temperature;
    std::optional<double> m_measurementDuration;
    std::optional<qint64> m_serverId;
    QDateTime m_updatedAt;
    QDateTime m_deletedAt;
};
