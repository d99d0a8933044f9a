/*
 * Keeps one map of QVariant values in memory and mirrors it to a JSON file, with encode and decode
 * carrying types JSON lacks through tagged one-key objects. Every setValue and synchronize
 * rewrites the whole file. A read failure sets the Unreadable state, where writes are refused and
 * changed keys are remembered; the next write retries the load, which lays those keys over the
 * file's values. One mutex guards the map, the state and that key set.
 */
#include "platform/UserDefaults.h"

#include "platform/ConsoleLog.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace {
std::mutex standardMutex;
std::shared_ptr<UserDefaults> standardDefaults;

const QString kDateTag = QStringLiteral("$date");
const QString kDataTag = QStringLiteral("$data");
// A map whose only key is one of the tags is written inside this one, so that it reads back as a
// map and not as the tagged value.
const QString kMapTag = QStringLiteral("$map");

bool isTag(const QString &key)
{
    return key == kDateTag || key == kDataTag || key == kMapTag;
}

QJsonValue encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return QJsonObject{{kDateTag, QJsonValue(qint64(value.toDateTime().toMSecsSinceEpoch()))}};
    case QMetaType::QDate:
        // A QDate is stored as the start of its day and reads back as a QDateTime.
        return QJsonObject{{kDateTag, QJsonValue(qint64(value.toDate().startOfDay().toMSecsSinceEpoch()))}};
    case QMetaType::QByteArray:
        return QJsonObject{{kDataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(encode(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), encode(it.value()));
        // Example: the map {"$date": 5} is written as {"$map": {"$date": 5}}, and a map whose only
        // key is "$map" gets one more wrapper, so decode strips exactly one level.
        if (object.size() == 1 && isTag(object.begin().key()))
            return QJsonObject{{kMapTag, object}};
        return object;
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return QJsonValue(value.toLongLong()); // written as digits, exact
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
        // Unsigned values within the qint64 range are written as signed digits, like the signed
        // types; larger ones go to Qt's own conversion.
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return QJsonValue(qint64(value.toULongLong()));
        return QJsonValue::fromVariant(value);
    default:
        return QJsonValue::fromVariant(value);
    }
}

QVariant decode(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Only a one-key object counts as tagged, so a map holding "$date" plus other keys stays a
        // map.
        if (object.size() == 1 && object.contains(kDateTag))
            return QDateTime::fromMSecsSinceEpoch(object.value(kDateTag).toInteger());
        if (object.size() == 1 && object.contains(kDataTag))
            return QByteArray::fromBase64(object.value(kDataTag).toString().toLatin1());
        // Unwrapped only when "$map" holds an object; a one-key map whose "$map" holds, say, a
        // string decodes as an ordinary map.
        const QJsonObject members = object.size() == 1 && object.value(kMapTag).isObject() ? object.value(kMapTag).toObject() : object;
        QVariantMap map;
        for (auto it = members.begin(); it != members.end(); ++it)
            map.insert(it.key(), decode(it.value()));
        return map;
    }
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list.append(decode(item));
        return list;
    }
    if (value.isDouble()) {
        // Whole numbers written as digits read back exactly; others as reals.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return number;
        const double real = value.toDouble();
        // Example: 3.0 becomes qint64 3 and 2.5 stays a double; whole values at or above 9.0e15 in
        // magnitude stay doubles.
        if (real == static_cast<double>(static_cast<qint64>(real)) && std::abs(real) < 9.0e15)
            return QVariant::fromValue(static_cast<qint64>(real));
        return real;
    }
    return value.toVariant();
}
}

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{
    std::lock_guard<std::mutex> lock(m_mutex);
    loadLocked();
}

UserDefaults &UserDefaults::standard()
{
    std::lock_guard<std::mutex> lock(standardMutex);
    if (!standardDefaults)
        standardDefaults = std::make_shared<UserDefaults>(Paths::dataDirectory() + QStringLiteral("/UserDefaults.json"));
    return *standardDefaults;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults)
{
    std::lock_guard<std::mutex> lock(standardMutex);
    standardDefaults = std::move(defaults);
}

void UserDefaults::loadLocked()
{
    QFile file(m_filePath);
    if (!file.exists()) {
        // A missing file is a normal empty start; m_values is left as it is, so values set earlier
        // in memory stay.
        m_state = FileState::Loaded;
        return;
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Covers both a failed open and a failed read; the line is logged only when entering the
    // state, so the retries made before each write do not repeat it.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (m_state != FileState::Unreadable)
            ConsoleLog::log(QStringLiteral("UserDefaults: cannot read %1 (%2); it is not written until it can be read")
                                .arg(m_filePath, file.errorString()));
        m_state = FileState::Unreadable;
        return;
    }
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    QVariantMap loaded;
    if (document.isObject()) {
        loaded = decode(document.object()).toMap();
    } else {
        const QString reason = error.error == QJsonParseError::NoError ? QStringLiteral("not an object") : error.errorString();
        const QString aside = m_filePath + QStringLiteral(".unparsable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
        // If the bad file cannot be moved it is treated as unreadable, so it is never written
        // over.
        if (!QFile::rename(m_filePath, aside)) {
            ConsoleLog::log(QStringLiteral("UserDefaults: %1 does not parse (%2) and cannot be kept aside; it is not written")
                                .arg(m_filePath, reason));
            m_state = FileState::Unreadable;
            return;
        }
        ConsoleLog::log(QStringLiteral("UserDefaults: %1 does not parse (%2); kept aside as %3, starting empty")
                            .arg(m_filePath, reason, aside));
    }
    // Values set while the file could not be read lie over what it holds.
    for (const QString &key : std::as_const(m_changedWhileUnreadable)) {
        // Example: the file holds a = 1 and b = 2, and while it was unreadable a was set to 5 and
        // b removed; the result is a = 5 with no b.
        if (m_values.contains(key))
            loaded.insert(key, m_values.value(key));
        else
            loaded.remove(key);
    }
    m_changedWhileUnreadable.clear();
    m_values = loaded;
    m_state = FileState::Loaded;
}

QVariant UserDefaults::value(const QString &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.value(key);
}

bool UserDefaults::contains(const QString &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.contains(key);
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::QString:
    // Only strings and numbers convert; booleans, dates, lists and maps give an empty string.
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.toString();
    default:
        return QString();
    }
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant v = value(key);
    // A real is truncated toward zero, e.g. 2.9 gives 2.
    if (v.typeId() == QMetaType::Double)
        return static_cast<qint64>(v.toDouble());
    return v.toLongLong();
}

double UserDefaults::doubleForKey(const QString &key) const
{
    return value(key).toDouble();
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString() == QLatin1String("YES") || v.toString() == QLatin1String("true") || v.toString().toInt() != 0;
    return v.toBool();
}

QDateTime UserDefaults::dateForKey(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

bool UserDefaults::setValue(const QString &key, const QVariant &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!value.isValid())
        m_values.remove(key);
    else
        m_values.insert(key, value);
    if (m_state == FileState::Unreadable)
        m_changedWhileUnreadable.insert(key);
    return writeLocked();
}

bool UserDefaults::removeObjectForKey(const QString &key)
{
    return setValue(key, QVariant());
}

bool UserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return writeLocked();
}

bool UserDefaults::writeLocked()
{
    if (m_state == FileState::Unreadable) {
        // A successful load here applies the remembered changes, so the map written below holds
        // both the file's values and the ones set meanwhile.
        loadLocked(); // the file may be readable again
        if (m_state == FileState::Unreadable)
            return false;
    }
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves the old file.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        ConsoleLog::log(QStringLiteral("UserDefaults: cannot write %1").arg(m_filePath));
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Always an object, since m_values is a map; the $map wrapper covers a lone tag key.
    const QJsonObject object = encode(m_values).toObject();
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        ConsoleLog::log(QStringLiteral("UserDefaults: cannot write %1").arg(m_filePath));
        return false;
    }
    return true;
}
