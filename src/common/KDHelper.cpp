/*
 * Static helpers over the platform layer: paths under the documents and temporary folders, text
 * checks and encodings, list sorting by a key path, device and locale tests read from the device
 * profile, birthday and age arithmetic on the shared clock, call-stack inspection, and an install
 * identifier that is created once and then kept in the user defaults.
 */
#include "common/KDHelper.h"

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/DeviceProfile.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <execinfo.h>
#include <mutex>

const QString KDHelper::kUniqueIdentifierKey = QStringLiteral("uniqueIdentifierForThisAppInstall");

QString KDHelper::getDocumentDirectoryPath()
{
    return Paths::documentsDirectory();
}

QString KDHelper::getImageDirectory()
{
    return getDocumentDirectoryPath() + QStringLiteral("/images");
}

QString KDHelper::getImagePathForFileName(const QString &name)
{
    // An empty name is refused too, so the answer is never the image folder itself.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QStringLiteral("..")))
        return QString();
    return getImageDirectory() + QLatin1Char('/') + name;
}

QString KDHelper::pathForTemporaryFileWithPrefix(const QString &prefix)
{
    // A fresh upper-case UUID without braces makes each call's path distinct; nothing is created
    // on disk here.
    return Paths::temporaryDirectory() + QLatin1Char('/')
        + QStringLiteral("%1-%2").arg(prefix, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

bool KDHelper::isEmailValid(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}")));
    return pattern.match(text).hasMatch();
}

QString KDHelper::urlencode(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString KDHelper::processRemoteUrls(const QString &text)
{
    QString result = text;
    // Each placeholder is filled wherever it appears; with bundle identifier "com.example.app",
    // "{app_key}" becomes "com_example_app".
    result.replace(QStringLiteral("{platform}"), QStringLiteral("iphone"));
    result.replace(QStringLiteral("{app_key}"), bundleIdentifierInWebsiteFormat());
    return result;
}

QString KDHelper::bundleIdentifierInWebsiteFormat()
{
    QString identifier = Bundle::main().bundleIdentifier();
    return identifier.replace(QLatin1Char('.'), QLatin1Char('_'));
}

namespace {
QVariant valueAtKeyPath(const QVariant &object, const QString &keyPath)
{
    QVariant current = object;
    // Each dotted segment reads into a map; a non-map value or a missing key yields an invalid
    // QVariant, and every later segment keeps it invalid.
    for (const QString &key : keyPath.split(QLatin1Char('.')))
        current = current.toMap().value(key);
    return current;
}
}

QVariantList KDHelper::sortedArrayWithArray(const QVariantList &array, const QString &propertyKey, bool ascending)
{
    QVariantList sorted = array;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const QVariant &a, const QVariant &b) {
        const QPartialOrdering order = QVariant::compare(valueAtKeyPath(a, propertyKey), valueAtKeyPath(b, propertyKey));
        // Descending tests Greater rather than negating Less, so equal values keep their input
        // order in both directions.
        return ascending ? order == QPartialOrdering::Less : order == QPartialOrdering::Greater;
    });
    return sorted;
}

bool KDHelper::currentLocaleUsesMetric()
{
    return DeviceProfile::current().locale.measurementSystem() == QLocale::MetricSystem;
}

QString KDHelper::stringForNumberOfBytes(qint64 bytes)
{
    double value = static_cast<double>(bytes);
    // Each step divides by 1024; B and KB round to whole numbers, MB and GB keep one decimal and
    // TB two: 1600 gives "2 KB" and 5242880 gives "5.0 MB". A negative count stays in this first
    // branch.
    if (value < 1024)
        return QString::asprintf("%.0f B", value);
    value /= 1024;
    if (value < 1024)
        return QString::asprintf("%.0f KB", value);
    value /= 1024;
    if (value < 1024)
        return QString::asprintf("%.1f MB", value);
    value /= 1024;
    if (value < 1024)
        return QString::asprintf("%.1f GB", value);
    value /= 1024;
    return QString::asprintf("%.2f TB", value);
}

ViewController *KDHelper::topMostViewController()
{
    return Window::topMostViewController();
}

float KDHelper::iOSVersionAsFloat()
{
    // Only the major and minor parts are kept, then scaled by ten: "16.4.1" gives 164.
    const double version = DeviceProfile::current().systemVersion.section(QLatin1Char('.'), 0, 1).toDouble();
    return static_cast<float>(std::round(version * 10.0));
}

bool KDHelper::isBackgroundSupported()
{
    return DeviceProfile::current().multitaskingSupported;
}

bool KDHelper::runningOnSlowDevice()
{
    return DeviceProfile::current().machineIdentifier == QLatin1String("iPhone1,2");
}

bool KDHelper::isRetinaDisplay()
{
    return DeviceProfile::current().screenScale == 2.0;
}

int KDHelper::age(const QDate &birthday)
{
    const QDate today = Clock::shared().now().date();
    // One year is subtracted while this year's birthday has not yet come: for someone born on 15
    // June, 14 June answers one year less than 15 June of the same year.
    if (today.month() < birthday.month() || (today.month() == birthday.month() && today.day() < birthday.day()))
        return today.year() - 1 - birthday.year();
    return today.year() - birthday.year();
}

QDate KDHelper::birthdayDate(const QDateTime &birthday)
{
    // Converting to UTC before taking the date recovers the kept day in any local zone; an invalid
    // input gives an invalid day.
    return birthday.isValid() ? birthday.toUTC().date() : QDate();
}

QDateTime KDHelper::birthdayFromDate(const QDate &day)
{
    return day.isValid() ? QDateTime(day, QTime(0, 0), Qt::UTC) : QDateTime();
}

QString KDHelper::classNameInCallStackOnPosition(unsigned position)
{
    void *frames[128];
    // Frame 0 is this function itself, so position 1 is its caller.
    const int count = backtrace(frames, 128);
    if (position >= static_cast<unsigned>(count))
        return QString(QLatin1String(""));
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return QString(QLatin1String(""));
    const QString line = QString::fromLocal8Bit(symbols[position]);
    std::free(symbols);
    const qsizetype open = line.indexOf(QLatin1Char('['));
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    // The answer is the bracketed part, brackets included, when the line has one; otherwise it is
    // the whole symbol line.
    if (open < 0 || close < 0 || open > close)
        return line;
    return line.mid(open, close - open + 1);
}

QString KDHelper::uniqueIdentifier()
{
    static std::mutex mutex;
    // The lock keeps two first callers from storing different identifiers, and synchronize writes
    // the value out at once so later launches read the same one.
    std::lock_guard<std::mutex> lock(mutex);
    UserDefaults &defaults = UserDefaults::standard();
    const QString stored = defaults.stringForKey(kUniqueIdentifierKey);
    if (!stored.isEmpty())
        return stored;
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setValue(kUniqueIdentifierKey, identifier);
    defaults.synchronize();
    return identifier;
}

QString KDHelper::sha1(const QString &text)
{
    // The hex form of the SHA-1 over the UTF-8 bytes: 40 lower-case characters.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}
