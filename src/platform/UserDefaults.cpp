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

namespace {
std::mutex standardMutex;
std::shared_ptr<UserDefaults> standardDefaults;

const QString kDateTag = QStringLiteral("$date");
const QString kDataTag = QStringLiteral("$data");

QJsonValue encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return QJsonObject{{kDateTag, QJsonValue(value.toDateTime().toMSecsSinceEpoch())}};
    case QMetaType::QDate:
        return QJsonObject{{kDateTag, QJsonValue(value.toDate().startOfDay().toMSecsSinceEpoch())}};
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
        return object;
    }
    default:
        return QJsonValue::fromVariant(value);
    }
}

QVariant decode(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.contains(kDateTag))
            return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(object.value(kDateTag).toDouble()));
        if (object.size() == 1 && object.contains(kDataTag))
            return QByteArray::fromBase64(object.value(kDataTag).toString().toLatin1());
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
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
        const double number = value.toDouble();
        if (number == static_cast<double>(static_cast<qint64>(number)) && std::abs(number) < 9.0e15)
            return QVariant::fromValue(static_cast<qint64>(number));
        return number;
    }
    return value.toVariant();
}
}

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{
    load();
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

void UserDefaults::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        ConsoleLog::log(QStringLiteral("UserDefaults: cannot read %1").arg(m_filePath));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        ConsoleLog::log(QStringLiteral("UserDefaults: %1 is not a JSON object (%2); starting empty")
                            .arg(m_filePath, error.errorString()));
        return;
    }
    m_values = decode(document.object()).toMap();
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

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!value.isValid())
        m_values.remove(key);
    else
        m_values.insert(key, value);
    writeLocked();
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    setValue(key, QVariant());
}

bool UserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return writeLocked();
}

bool UserDefaults::writeLocked()
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        ConsoleLog::log(QStringLiteral("UserDefaults: cannot write %1").arg(m_filePath));
        return false;
    }
    const QJsonObject object = encode(m_values).toObject();
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        ConsoleLog::log(QStringLiteral("UserDefaults: cannot write %1").arg(m_filePath));
        return false;
    }
    return true;
}
