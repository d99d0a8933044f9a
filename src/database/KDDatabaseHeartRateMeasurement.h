#pragma once
// One stored heart-rate measurement (entity "KDCoreDataHeartRateMeasurement"). Every accessor
// passes its value straight to the attribute of the same name (nil allowed) and never saves. The
// owner is set only through KDDatabaseUser::addHeartRateMeasurement (there is no userId accessor).
// Deleting in the history is a soft delete: `markAsDeleted` only stamps `deletedAt`. Only the saves
// report a failure (KDDatabaseObject); a value the store refuses is logged and the attribute keeps
// its value.
//
// Dates are answered as instants in UTC (Qt::UTC); use toLocalTime() for calendar fields such as
// the month or the day. Same thread rules as KDDatabaseObject. Shared as KDDatabaseHeartRateMeasurement::Ptr, which can
// travel in a QVariant (notifications carry it under "userObject").
#include "database/KDDatabaseRecord.h"
#include "database/KDHeartRateMeasurementProtocol.h"

class KDDatabaseHeartRateMeasurement : public KDDatabaseRecord<KDDatabaseHeartRateMeasurement>,
                                       public KDHeartRateMeasurementProtocol {
public:
    static constexpr const char *kClassName = "KDDatabaseHeartRateMeasurement";

    // Wraps the object; with null, inserts a new measurement into the current thread's context.
    explicit KDDatabaseHeartRateMeasurement(KDManagedObjectPtr object);

    static const KDEntityDescription &coreDataClassForPersistentObject();
    // Each of "clientLocalId", "date", "heartRateValue", "serverId", "updatedAt", "deletedAt",
    // "userId" mapped to itself.
    static QHash<QString, QString> propertyMappingDictionary();

    QDateTime date() const override;
    void setDate(const QDateTime &date) override;
    std::optional<qint64> clientLocalId() const override;
    void setClientLocalId(std::optional<qint64> clientLocalId) override;
    std::optional<int> heartRateValue() const override;
    void setHeartRateValue(std::optional<int> heartRateValue) override;
    std::optional<int> measurementType() const override;
    void setMeasurementType(std::optional<int> measurementType) override;
    std::optional<int> feelingId() const override;
    void setFeelingId(std::optional<int> feelingId) override;
    QString notes() const override;
    void setNotes(const QString &notes) override;
    std::optional<double> temperature() const override;
    void setTemperature(std::optional<double> temperature) override;
    std::optional<double> measurementDuration() const override;
    void setMeasurementDuration(std::optional<double> measurementDuration) override;
    std::optional<qint64> serverId() const override;
    void setServerId(std::optional<qint64> serverId) override;
    QDateTime updatedAt() const override;
    void setUpdatedAt(const QDateTime &updatedAt) override;
    QDateTime deletedAt() const override;
    void setDeletedAt(const QDateTime &deletedAt) override;

    KDManagedObjectPtr coreDataHeartRateMeasurement() const { return coreDataObject(); }
    // Sets `deletedAt` to now (the shared clock). No save.
    void markAsDeleted();
};

Q_DECLARE_METATYPE(KDDatabaseHeartRateMeasurement::Ptr)
