#pragma once
// Class-level helpers: paths, e-mail validation, URL placeholders, byte-size texts, age from a
// birthday, the install's unique identifier, SHA-1 in hex and device tests (read from the device
// profile). All but `topMostViewController` are thread-safe; `uniqueIdentifier` creates the
// identifier once under a lock.
#include <QDate>
#include <QString>
#include <QVariantList>

class ViewController;

class KDHelper {
public:
    static const QString kUniqueIdentifierKey; // "uniqueIdentifierForThisAppInstall"

    static QString getDocumentDirectoryPath();
    static QString getImageDirectory();
    // Empty for a name with a path separator or "..", which could leave the image folder.
    static QString getImagePathForFileName(const QString &name);
    static QString pathForTemporaryFileWithPrefix(const QString &prefix);

    static bool isEmailValid(const QString &text);
    // Percent-escapes every byte of the UTF-8 text but the RFC 3986 unreserved characters.
    static QString urlencode(const QString &text);
    static QString processRemoteUrls(const QString &text);
    static QString bundleIdentifierInWebsiteFormat();
    // A new list of the maps sorted (stably) by the value at the dotted key path.
    static QVariantList sortedArrayWithArray(const QVariantList &array, const QString &propertyKey, bool ascending);
    static bool currentLocaleUsesMetric();
    static QString stringForNumberOfBytes(qint64 bytes);
    // The key window's root screen followed down its presented screens (alerts do not count).
    // Main thread only.
    static ViewController *topMostViewController();

    static float iOSVersionAsFloat();
    static bool isBackgroundSupported();
    static bool runningOnSlowDevice();
    static bool isRetinaDisplay();
    static bool isReleaseBuild() { return true; }

    // Whole years between the birthday and now (the shared clock) in the current calendar.
    static int age(const QDate &birthday);
    // A birthday is a calendar day, kept and sent as the UTC midnight of that day: `birthdayDate`
    // answers the day of a kept birthday (the same in every time zone), `birthdayFromDate` the
    // kept form of a day.
    static QDate birthdayDate(const QDateTime &birthday);
    static QDateTime birthdayFromDate(const QDate &day);
    static QString classNameInCallStackOnPosition(unsigned position);
    static QString uniqueIdentifier();
    static QString sha1(const QString &text);
};
