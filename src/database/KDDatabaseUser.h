#pragma once
// The stored user (entity "KDCoreDataUser"): the anonymous local user until the user logs in or
// registers, then the server account's profile. Accessors read and write the record's object at
// once and never save.
//
// Credentials: the password and the social-network access token live in the keychain
// (Keychain::shared(), service kKeychainService, account "<objectId>#password" /
// "<objectId>#facebookAccessToken"), never in the store file; a record in a never-saving context
// keeps them in memory only. A value still found in the entity's old clear-text column is read and
// moved into the keychain; the column is cleared in the record's context (written with its next
// save) only once a keychain that outlives the process holds it. Deleting the user removes both.
//
// Failures: only the saves report one (KDDatabaseObject). The setters never fail (a value the store
// refuses is logged and the attribute keeps its value); a keychain that refuses a secret is logged.
// The four members a stored user does not support stop the program.
//
// The measurement queries answer new records in store order (no sorting), possibly empty; a
// user's measurements are those whose "userId" is the user's objectId.
//
// Dates (the birthday) are answered in UTC; use toLocalTime() for calendar fields. Same thread
// rules as KDDatabaseObject. Shared as KDDatabaseUser::Ptr (QVariant-ready).
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseRecord.h"
#include "database/KDUserProtocol.h"
#include "database/gamification/KDDatabaseGamificationData.h"
#include "database/gamification/KDDatabaseUserGamificationAwareInfo.h"

class KDDatabaseUser : public KDDatabaseRecord<KDDatabaseUser>, public KDUserProtocol {
public:
    static constexpr const char *kClassName = "KDDatabaseUser";
    static const QString kKeychainService; // "pulsory.store.credentials"
    using MeasurementList = QList<KDDatabaseHeartRateMeasurement::Ptr>;

    // Wraps the object; with null, inserts a new user into the current thread's context.
    explicit KDDatabaseUser(KDManagedObjectPtr object);

    static const KDEntityDescription &coreDataClassForPersistentObject();
    // {"firstName": "firstname", "lastName": "lastname"}: queries may use the record's names.
    static QHash<QString, QString> propertyMappingDictionary();

    // --- The user
    quint64 globalId() const override;
    void setGlobalId(quint64 globalId) override;
    // YES when globalId is 0.
    bool isLocal() const override;
    QString email() const override;
    void setEmail(const QString &email) override;
    QString password() const override;
    void setPassword(const QString &password) override;
    QString firstname() const override;
    void setFirstname(const QString &firstname) override;
    QString lastname() const override;
    void setLastname(const QString &lastname) override;
    // First and last name joined by one space (a nil name counts as empty).
    QString fullname() const;
    QDateTime birthday() const override;
    void setBirthday(const QDateTime &birthday) override;
    float weightInKg() const override;
    void setWeightInKg(float weightInKg) override;
    float heightInCm() const override;
    void setHeightInCm(float heightInCm) override;
    bool genderIsMale() const override;
    void setGenderIsMale(bool genderIsMale) override;
    bool usesMetricSystem() const override;
    void setUsesMetricSystem(bool usesMetricSystem) override;
    QString facebookAccessToken() const override;
    void setFacebookAccessToken(const QString &facebookAccessToken) override;
    // YES when an access token is held.
    bool isFacebookUser() const override;
    QString imageURLString() const override;
    void setImageURLString(const QString &imageURLString) override;
    // `stepLength` of the user's additional-info row: 0 when there is none; setting then does nothing.
    float stepLengthInMeter() const;
    void setStepLengthInMeter(float stepLengthInMeter);
    KDManagedObjectPtr coreDataUser() const { return coreDataObject(); }

    // Deletes the user (written at the next save) and removes its password and access token from
    // the keychain at once.
    void deleteEntity() override;

    // A stored user has no numeric user id, and the two flags are derived: these four are
    // programming errors that stop the program.
    int userId() const override;
    void setUserId(int userId) override;
    void setIsLocal(bool isLocal) override;
    void setIsFacebookUser(bool isFacebookUser) override;

    // --- Measurements
    // Sets the measurement's owner to this user. No save.
    void addHeartRateMeasurement(const KDDatabaseHeartRateMeasurement::Ptr &measurement);
    // "userId == U AND deletedAt == nil"
    MeasurementList heartRateMeasurements() const;
    // Type 0: all live ones; otherwise the live ones of that type.
    MeasurementList heartRateMeasurementsFilteredByType(int measurementType) const;
    // "userId == U AND (serverId == nil OR updatedAt == nil)", soft-deleted ones included.
    MeasurementList unsyncedHeartRateMeasurements() const;
    // The last of "userId == U AND serverId == <id>"; null when none.
    KDDatabaseHeartRateMeasurement::Ptr heartRateMeasurementWithServerId(qint64 serverId) const;
    // "userId == U AND deletedAt != nil"
    MeasurementList markedToBeDeletedHeartRateMeasurements() const;
    // The live measurements dated strictly after the start of the week window of the date
    // (weekWindowStartForDate); no upper bound.
    MeasurementList heartRateMeasurementsWithinAWeekContainingDate(const QDateTime &date) const;
    // The measurements of every user dated within the date's calendar day (local time), soft-deleted
    // ones included.
    static MeasurementList heartRateMeasurementsOfAllUsersForDay(const QDateTime &date);
    // 17:00:00 local time on the last Friday strictly before the date's calendar day.
    static QDateTime weekWindowStartForDate(const QDateTime &date);
    // The rounded mean of the live resting (type 2) values, halves away from zero; -1 without any.
    int averageRestingHeartRate() const;
    // Deletes (hard delete, no save) every measurement of the user, live or marked.
    void deleteAllMeasurementsForScreenshotMode();

    // --- Achievements ("userId" of the items and of the info record is the user's objectId)
    // Bind an item to this user. No save.
    void addBadge(const KDDatabaseGamificationData::Ptr &badge);
    void addRecord(const KDDatabaseGamificationData::Ptr &record);
    // "userId = U AND resourceType = 1" / "= 2", store order.
    QList<KDDatabaseGamificationData::Ptr> badges() const;
    QList<KDDatabaseGamificationData::Ptr> records() const;
    // The first info record of the user; null when there is none.
    KDDatabaseUserGamificationAwareInfo::Ptr getGamificationAwareInfo() const;
    // That record's time; invalid without record.
    QDateTime lastGamificationDataUpdatedAt() const;
    // Sets the time on the info record, creating it (in the current thread's context, userId first)
    // when there is none. No save.
    void setLastGamificationDataUpdatedAt(const QDateTime &date);

    // --- Defaults
    // The last stored anonymous user (empty names, no e-mail, no access token); otherwise a new,
    // unsaved user with the default values. Null when no store is open.
    static Ptr defaultUser();
    // A new user with the default values in a never-saving context of its own.
    static Ptr defaultTransientUser();
    // Birthday now - 13 years + 1 day, 75.0 kg, 180.0 cm, male, metric, first and last name "".
    void setDefaultValues();

private:
    QString secret(const QString &attribute) const;
    void setSecret(const QString &attribute, const QString &secret);
};

Q_DECLARE_METATYPE(KDDatabaseUser::Ptr)
