#pragma once
// The fields of one heart-rate measurement, as the stored record and the server's wire model both
// carry them. Every field may be nil: an invalid QDateTime, a null QString or an empty optional.
// Implementations say on which thread they may be used.
#include <QDateTime>
#include <QString>

#include <optional>

class KDHeartRateMeasurementProtocol {
public:
    virtual ~KDHeartRateMeasurementProtocol() = default;

    virtual QDateTime date() const = 0;
    virtual void setDate(const QDateTime &date) = 0;
    virtual std::optional<qint64> clientLocalId() const = 0;
    virtual void setClientLocalId(std::optional<qint64> clientLocalId) = 0;
    // Beats per minute.
    virtual std::optional<int> heartRateValue() const = 0;
    virtual void setHeartRateValue(std::optional<int> heartRateValue) = 0;
    // 1 general, 2 resting, 3 before sport, 4 after sport, 5 maximum.
    virtual std::optional<int> measurementType() const = 0;
    virtual void setMeasurementType(std::optional<int> measurementType) = 0;
    // 1 to 5.
    virtual std::optional<int> feelingId() const = 0;
    virtual void setFeelingId(std::optional<int> feelingId) = 0;
    virtual QString notes() const = 0;
    virtual void setNotes(const QString &notes) = 0;
    virtual std::optional<double> temperature() const = 0;
    virtual void setTemperature(std::optional<double> temperature) = 0;
    // Seconds.
    virtual std::optional<double> measurementDuration() const = 0;
    virtual void setMeasurementDuration(std::optional<double> measurementDuration) = 0;
    virtual std::optional<qint64> serverId() const = 0;
    virtual void setServerId(std::optional<qint64> serverId) = 0;
    virtual QDateTime updatedAt() const = 0;
    virtual void setUpdatedAt(const QDateTime &updatedAt) = 0;
    virtual QDateTime deletedAt() const = 0;
    virtual void setDeletedAt(const QDateTime &deletedAt) = 0;
};
