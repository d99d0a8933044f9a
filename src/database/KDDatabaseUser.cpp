/*
 * Implements the stored user record on top of KDDatabaseRecord: profile attributes are read and
 * written straight on the wrapped managed object, while the password and access token go through
 * secret/setSecret into the keychain, or into per-object memory in a transient context.
 * Measurement and achievement queries link rows to the user by storing its objectId in their
 * "userId" attribute and fetch them with predicates. defaultUser reuses the last anonymous user or
 * creates one, and setDefaultValues fills a fresh record. No method saves; each change waits for
 * the context's next save.
 */
#include "database/KDDatabaseUser.h"

#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/Keychain.h"

#include <cmath>

const QString KDDatabaseUser::kKeychainService = QStringLiteral("pulsory.store.credentials");

namespace {

// Registering at static initialisation lets KDDatabaseUser::Ptr travel in QVariant before any user
// is built; the constructor's reference keeps this constant in use.
const int kUserPtrMetaType = qRegisterMetaType<KDDatabaseUser::Ptr>();
const QString kPassword = QStringLiteral("password");
const QString kFacebookAccessToken = QStringLiteral("facebookAccessToken");
const QString kUserIdFormat = QStringLiteral("userId == %@");

// A null QString becomes an invalid QVariant, so the attribute is stored as nil, while an empty
// but non-null string is stored as "". setDefaultValues depends on this to store "" names.
QVariant textVariant(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// qFatal ends the process, so callers of this never return and need no return value.
[[noreturn]] void unrecognizedSelector(const char *selector)
{
    qFatal("-[KDDatabaseUser %s]: unrecognized selector sent to instance", selector);
}

} // namespace

KDDatabaseUser::KDDatabaseUser(KDManagedObjectPtr object)
    : KDDatabaseRecord(std::move(object), &coreDataClassForPersistentObject())
{
    (void)kUserPtrMetaType;
}

const KDEntityDescription &KDDatabaseUser::coreDataClassForPersistentObject()
{
    // Dereferences the schema lookup directly, so the user entity must exist in the current
    // schema.
    return *KDStoreSchema::current().entityNamed(KDStoreSchema::kUser);
}

QHash<QString, QString> KDDatabaseUser::propertyMappingDictionary()
{
    // Maps the record's attribute names to the spellings used by the stored property, so finders
    // and predicates can use either.
    return {{QStringLiteral("firstName"), QStringLiteral("firstname")}, {QStringLiteral("lastName"), QStringLiteral("lastname")}};
}

quint64 KDDatabaseUser::globalId() const { return attributeValue(QStringLiteral("globalId")).toULongLong(); }
void KDDatabaseUser::setGlobalId(quint64 globalId) { setAttributeValue(QStringLiteral("globalId"), globalId); }
// A user that has never been given a server id keeps globalId 0, which counts as local.
bool KDDatabaseUser::isLocal() const { return globalId() == 0; }

QString KDDatabaseUser::email() const { return attributeValue(QStringLiteral("email")).toString(); }
void KDDatabaseUser::setEmail(const QString &email) { setAttributeValue(QStringLiteral("email"), textVariant(email)); }

QString KDDatabaseUser::password() const { return secret(kPassword); }
void KDDatabaseUser::setPassword(const QString &password) { setSecret(kPassword, password); }

QString KDDatabaseUser::firstname() const { return attributeValue(QStringLiteral("firstName")).toString(); }
void KDDatabaseUser::setFirstname(const QString &firstname) { setAttributeValue(QStringLiteral("firstName"), textVariant(firstname)); }
QString KDDatabaseUser::lastname() const { return attributeValue(QStringLiteral("lastName")).toString(); }
void KDDatabaseUser::setLastname(const QString &lastname) { setAttributeValue(QStringLiteral("lastName"), textVariant(lastname)); }

QString KDDatabaseUser::fullname() const
{
    // A null or empty name still leaves the separating space: first name "Ann" with no last name
    // gives "Ann ".
    return QStringLiteral("%1 %2").arg(firstname(), lastname());
}

QDateTime KDDatabaseUser::birthday() const { return attributeValue(QStringLiteral("birthday")).toDateTime(); }
void KDDatabaseUser::setBirthday(const QDateTime &birthday)
{
    // An invalid date is stored as nil rather than as an invalid value.
    setAttributeValue(QStringLiteral("birthday"), birthday.isValid() ? QVariant(birthday) : QVariant());
}

float KDDatabaseUser::weightInKg() const { return attributeValue(QStringLiteral("weight")).toFloat(); }
void KDDatabaseUser::setWeightInKg(float weightInKg) { setAttributeValue(QStringLiteral("weight"), weightInKg); }
float KDDatabaseUser::heightInCm() const { return attributeValue(QStringLiteral("heightInCm")).toFloat(); }
void KDDatabaseUser::setHeightInCm(float heightInCm) { setAttributeValue(QStringLiteral("heightInCm"), heightInCm); }
bool KDDatabaseUser::genderIsMale() const { return attributeValue(QStringLiteral("genderIsMale")).toBool(); }
void KDDatabaseUser::setGenderIsMale(bool genderIsMale) { setAttributeValue(QStringLiteral("genderIsMale"), genderIsMale); }
bool KDDatabaseUser::usesMetricSystem() const { return attributeValue(QStringLiteral("usesMetricSystem")).toBool(); }
void KDDatabaseUser::setUsesMetricSystem(bool usesMetricSystem) { setAttributeValue(QStringLiteral("usesMetricSystem"), usesMetricSystem); }

QString KDDatabaseUser::facebookAccessToken() const { return secret(kFacebookAccessToken); }
void KDDatabaseUser::setFacebookAccessToken(const QString &facebookAccessToken) { setSecret(kFacebookAccessToken, facebookAccessToken); }
bool KDDatabaseUser::isFacebookUser() const { return !facebookAccessToken().isEmpty(); }

QString KDDatabaseUser::imageURLString() const { return attributeValue(QStringLiteral("imageURLString")).toString(); }
void KDDatabaseUser::setImageURLString(const QString &imageURLString)
{
    setAttributeValue(QStringLiteral("imageURLString"), textVariant(imageURLString));
}

namespace {

// Looks up the additional-info row whose "user" attribute holds this user's object key, fetched in
// the user's own context. Returns the first match, or null when the user is null, nothing matches
// or the fetch fails.
KDManagedObjectPtr additionalInfoOf(const KDManagedObjectPtr &user)
{
    if (!user)
        return nullptr;
    KDFetchRequest request;
    request.entity = KDStoreSchema::current().entityNamed(KDStoreSchema::kUserAdditionalInfo);
    request.predicate = KDPredicate::comparison(QStringLiteral("user"), KDPredicate::Operator::Equal, user->objectKey().key);
    QList<KDManagedObjectPtr> infos;
    user->managedObjectContext()->executeFetchRequest(request, &infos); // a failure reads as no row (logged)
    return infos.isEmpty() ? nullptr : infos.first();
}

} // namespace

float KDDatabaseUser::stepLengthInMeter() const
{
    KDManagedObjectPtr info = additionalInfoOf(coreDataObject());
    return info ? info->valueForKey(QStringLiteral("stepLength")).toFloat() : 0.0f;
}

void KDDatabaseUser::setStepLengthInMeter(float stepLengthInMeter)
{
    // The float is widened to double before it is stored. With no info row, nothing is created and
    // the value is dropped.
    if (KDManagedObjectPtr info = additionalInfoOf(coreDataObject()))
        info->setValueForKey(QStringLiteral("stepLength"), double(stepLengthInMeter));
}

int KDDatabaseUser::userId() const { unrecognizedSelector("userId"); }
void KDDatabaseUser::setUserId(int) { unrecognizedSelector("setUserId:"); }
void KDDatabaseUser::setIsLocal(bool) { unrecognizedSelector("setIsLocal:"); }
void KDDatabaseUser::setIsFacebookUser(bool) { unrecognizedSelector("setIsFacebookUser:"); }

// --- Credentials

QString KDDatabaseUser::secret(const QString &attribute) const
{
    KDManagedObjectPtr object = coreDataObject();
    if (!object)
        return QString();
    // A transient context never saves, so its secrets stay in memory on the object and never reach
    // the keychain.
    if (object->managedObjectContext()->isTransient())
        return object->memorySecret(attribute);
    // The keychain account is tied to both the record and the attribute, so each user's two
    // secrets are kept apart.
    const QString account = objectId() + QLatin1Char('#') + attribute;
    const QVariant legacy = object->valueForKey(attribute);
    // A valid value in the old column means the secret has not been moved yet. An empty old value
    // is simply cleared, and the keychain is read below.
    if (legacy.isValid()) {
        // Still in the old clear-text column: moved into the keychain, and cleared only once a
        // keychain that outlives the process holds it (a memory one would lose it at exit).
        const QString text = legacy.toString();
        Keychain &keychain = Keychain::shared();
        // The column is cleared only when the write succeeded and the keychain is persistent.
        // Otherwise the value stays in the column and is moved again on a later read.
        if (text.isEmpty() || (keychain.setSecret(kKeychainService, account, text) && keychain.isPersistent()))
            object->setValueForKey(attribute, QVariant());
        else
            ConsoleLog::log(QStringLiteral("Store: no lasting keychain took the %1 of a user; it stays where it was").arg(attribute));
        // The old column's value is returned even when the move failed, so the caller still gets
        // the secret.
        if (!text.isEmpty())
            return text;
    }
    const std::optional<QString> stored = Keychain::shared().secret(kKeychainService, account);
    return stored ? *stored : QString();
}

void KDDatabaseUser::setSecret(const QString &attribute, const QString &secret)
{
    KDManagedObjectPtr object = coreDataObject();
    if (!object)
        return;
    if (object->managedObjectContext()->isTransient()) {
        object->setMemorySecret(attribute, secret);
        return;
    }
    const QString account = objectId() + QLatin1Char('#') + attribute;
    // An empty secret removes the keychain entry instead of storing an empty string. Only a
    // refused non-empty write is logged.
    const bool ok = secret.isEmpty() ? Keychain::shared().removeSecret(kKeychainService, account)
                                     : Keychain::shared().setSecret(kKeychainService, account, secret);
    if (!ok && !secret.isEmpty())
        ConsoleLog::log(QStringLiteral("Store: the keychain refused the %1 of a user").arg(attribute));
    // Any value left in the old column is cleared, so a stale secret there cannot be moved back
    // into the keychain by a later secret() call.
    if (object->valueForKey(attribute).isValid())
        object->setValueForKey(attribute, QVariant());
}

void KDDatabaseUser::deleteEntity()
{
    // Each setSecret call with an empty string removes the keychain entry, or the memory copy in a
    // transient context, and clears any old column. This runs before the base deletion.
    for (const QString &attribute : {kPassword, kFacebookAccessToken})
        setSecret(attribute, QString());
    KDDatabaseRecord::deleteEntity();
}

// --- Measurements

void KDDatabaseUser::addHeartRateMeasurement(const KDDatabaseHeartRateMeasurement::Ptr &measurement)
{
    // Ownership is only the "userId" value; the measurement's context must save it. A null
    // measurement or object is ignored.
    if (measurement && measurement->coreDataObject())
        measurement->coreDataObject()->setValueForKey(QStringLiteral("userId"), objectId());
}

KDDatabaseUser::MeasurementList KDDatabaseUser::heartRateMeasurements() const
{
    return KDDatabaseHeartRateMeasurement::findAllByPredicate(
        KDPredicate::predicateWithFormat(QStringLiteral("userId == %@ AND deletedAt == nil"), {objectId()}));
}

KDDatabaseUser::MeasurementList KDDatabaseUser::heartRateMeasurementsFilteredByType(int measurementType) const
{
    // Type 0 means "no filter" and falls back to every live measurement.
    if (measurementType == 0)
        return heartRateMeasurements();
    return KDDatabaseHeartRateMeasurement::findAllByPredicate(KDPredicate::predicateWithFormat(
        QStringLiteral("userId == %@ AND measurementType == %@ AND deletedAt == nil"), {objectId(), measurementType}));
}

KDDatabaseUser::MeasurementList KDDatabaseUser::unsyncedHeartRateMeasurements() const
{
    return KDDatabaseHeartRateMeasurement::findAllByPredicate(KDPredicate::predicateWithFormat(
        QStringLiteral("userId == %@ AND (serverId == nil OR updatedAt == nil)"), {objectId()}));
}

KDDatabaseHeartRateMeasurement::Ptr KDDatabaseUser::heartRateMeasurementWithServerId(qint64 serverId) const
{
    const MeasurementList found = KDDatabaseHeartRateMeasurement::findAllByPredicate(
        KDPredicate::predicateWithFormat(QStringLiteral("userId == %@ AND serverId == %@"), {objectId(), serverId}));
    // When several rows share the server id, the last in store order wins.
    return found.isEmpty() ? nullptr : found.last();
}

KDDatabaseUser::MeasurementList KDDatabaseUser::markedToBeDeletedHeartRateMeasurements() const
{
    return KDDatabaseHeartRateMeasurement::findAllByPredicate(
        KDPredicate::predicateWithFormat(QStringLiteral("userId == %@ AND deletedAt != nil"), {objectId()}));
}

QDateTime KDDatabaseUser::weekWindowStartForDate(const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    // Qt numbers Monday 1 to Sunday 7; this shifts the scale so Sunday is 1 and Saturday is 7.
    const int weekday = day.dayOfWeek() % 7 + 1;          // 1 Sunday ... 7 Saturday
    // Adding 7 before the final modulo keeps the result non-negative. For Saturday (7), (6 - 7) %
    // 7 is -1 in C++, and adding 7 then taking % 7 gives 6.
    const int daysToFriday = ((6 - weekday) % 7 + 7) % 7; // 0 ... 6
    // Goes back 7 - daysToFriday days. Wednesday: weekday 4, daysToFriday 2, 5 days back to the
    // previous Friday. Friday itself: 0, so 7 days back, never the same day.
    const QDate friday = day.addDays(-(7 - daysToFriday));
    // The QDateTime is built from a local date and time, 17:00 on that Friday.
    return QDateTime(friday, QTime(17, 0, 0));
}

KDDatabaseUser::MeasurementList KDDatabaseUser::heartRateMeasurementsWithinAWeekContainingDate(const QDateTime &date) const
{
    // Soft-deleted measurements are left out: a deleted measurement does not count as measured.
    return KDDatabaseHeartRateMeasurement::findAllByPredicate(KDPredicate::predicateWithFormat(
        QStringLiteral("userId == %@ AND date > %@ AND deletedAt == nil"), {objectId(), weekWindowStartForDate(date)}));
}

KDDatabaseUser::MeasurementList KDDatabaseUser::heartRateMeasurementsOfAllUsersForDay(const QDateTime &date)
{
    // The day bounds come from the local calendar day, so a UTC input near midnight can fall on
    // the neighbouring day. The range is half-open: start inclusive, next midnight exclusive.
    const QDate day = date.toLocalTime().date();
    const QDateTime start(day, QTime(0, 0));
    const QDateTime end(day.addDays(1), QTime(0, 0));
    return KDDatabaseHeartRateMeasurement::findAllByPredicate(
        KDPredicate::predicateWithFormat(QStringLiteral(" date >= %@ AND date < %@"), {start, end}));
}

int KDDatabaseUser::averageRestingHeartRate() const
{
    // Type 2 is the resting type here.
    const MeasurementList resting = heartRateMeasurementsFilteredByType(2);
    if (resting.isEmpty())
        return -1;
    qint64 sum = 0;
    for (const auto &measurement : resting)
        sum += measurement->heartRateValue().value_or(0);
    // Measurements without a value add 0 but still count in the divisor. For 60 and 61, the mean
    // is 60.5, which std::round turns into 61.
    return int(std::round(double(sum) / double(resting.size())));
}

void KDDatabaseUser::deleteAllMeasurementsForScreenshotMode()
{
    // The predicate has no deletedAt condition, so soft-deleted measurements are deleted too.
    const MeasurementList all = KDDatabaseHeartRateMeasurement::findAllByPredicate(
        KDPredicate::predicateWithFormat(kUserIdFormat, {objectId()}));
    for (const auto &measurement : all)
        measurement->deleteEntity();
}

// --- Achievements

void KDDatabaseUser::addBadge(const KDDatabaseGamificationData::Ptr &badge)
{
    if (badge && badge->coreDataObject())
        badge->coreDataObject()->setValueForKey(QStringLiteral("userId"), objectId());
}

// Badges and records are bound the same way; only their resourceType tells them apart in the
// queries below.
void KDDatabaseUser::addRecord(const KDDatabaseGamificationData::Ptr &record)
{
    addBadge(record);
}

QList<KDDatabaseGamificationData::Ptr> KDDatabaseUser::badges() const
{
    return KDDatabaseGamificationData::findAllByPredicate(
        KDPredicate::predicateWithFormat(QStringLiteral("userId = %@ AND resourceType = %d"), {objectId(), 1}));
}

QList<KDDatabaseGamificationData::Ptr> KDDatabaseUser::records() const
{
    return KDDatabaseGamificationData::findAllByPredicate(
        KDPredicate::predicateWithFormat(QStringLiteral("userId = %@ AND resourceType = %d"), {objectId(), 2}));
}

KDDatabaseUserGamificationAwareInfo::Ptr KDDatabaseUser::getGamificationAwareInfo() const
{
    const QList<KDDatabaseUserGamificationAwareInfo::Ptr> found = KDDatabaseUserGamificationAwareInfo::findAllByPredicate(
        KDPredicate::predicateWithFormat(QStringLiteral("userId = %@"), {objectId()}));
    // When several info rows exist for the user, only the first in store order is used.
    return found.isEmpty() ? nullptr : found.first();
}

QDateTime KDDatabaseUser::lastGamificationDataUpdatedAt() const
{
    const KDDatabaseUserGamificationAwareInfo::Ptr info = getGamificationAwareInfo();
    return info ? info->lastGamificationUpdatedAt() : QDateTime();
}

void KDDatabaseUser::setLastGamificationDataUpdatedAt(const QDateTime &date)
{
    KDDatabaseUserGamificationAwareInfo::Ptr info = getGamificationAwareInfo();
    if (!info) {
        info = KDDatabaseUserGamificationAwareInfo::createEntity();
        // createEntity answers null when no store is open; the time is then silently dropped.
        if (!info)
            return;
        // userId is set before the time, so the new row is already findable by
        // getGamificationAwareInfo.
        info->setUserId(objectId());
    }
    info->setLastGamificationUpdatedAt(date);
}

// --- Defaults

KDDatabaseUser::Ptr KDDatabaseUser::defaultUser()
{
    // The column test facebookAccessToken == nil only catches tokens never moved. The loop below
    // also checks the keychain, so a user with a moved token is not taken as anonymous.
    const QList<Ptr> candidates = findAllByPredicate(KDPredicate::predicateWithFormat(
        QStringLiteral("firstname.length <= 0 && lastname.length <= 0 && email == nil && facebookAccessToken == nil")));
    // Walks from the end so the last stored anonymous user is returned.
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        if ((*it)->facebookAccessToken().isEmpty())
            return *it;
    }
    // Falls back to a new, unsaved user, which is null when no store is open.
    Ptr user = createEntity();
    if (user)
        user->setDefaultValues();
    return user;
}

KDDatabaseUser::Ptr KDDatabaseUser::defaultTransientUser()
{
    Ptr user = createTransientEntity();
    if (user)
        user->setDefaultValues();
    return user;
}

void KDDatabaseUser::setDefaultValues()
{
    // Sets the birthday one day short of 13 years before the shared clock's current time.
    setBirthday(Clock::shared().now().addYears(-13).addDays(1));
    setWeightInKg(75.0f);
    setHeightInCm(180.0f);
    setGenderIsMale(true);
    setUsesMetricSystem(true);
    // These are non-null empty strings, stored as "" rather than nil, so defaultUser's length test
    // matches them.
    setFirstname(QStringLiteral(""));
    setLastname(QStringLiteral(""));
}
