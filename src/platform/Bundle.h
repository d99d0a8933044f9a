#pragma once
// A bundle: a folder of resources. The main bundle is the application's `resources/` folder:
// $KD_BUNDLE_DIR when set, else `resources` beside the executable, else the source tree's folder.
//
//   Info.json                     the info dictionary ("CFBundleIdentifier", "CFBundleShortVersionString", ...)
//   <lang>.lproj/<Table>.json     string tables keyed by the English text ("Localizable" by default)
//   <name>.bundle/                sub-bundles, themselves bundles
//   images/<name>[@2x].png        images by name (also found at the top level)
//
// Bundles are immutable once made; lookups are thread-safe (tables are cached under a lock).
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <mutex>

class Bundle {
public:
    explicit Bundle(QString path);

    static Bundle &main();
    // Points the main bundle at another folder (tests); empty restores the default.
    static void setMainPath(const QString &path);
    static QString defaultMainPath();

    QString path() const { return m_path; }
    bool exists() const;

    QVariantMap infoDictionary() const;
    QVariant objectForInfoDictionaryKey(const QString &key) const;
    QString bundleIdentifier() const;

    // Path of "<name>.<type>" (type may be empty when the name has its extension) at the top level,
    // in `directory` when given, or in the preferred language folder; empty when absent.
    QString pathForResource(const QString &name, const QString &type, const QString &directory = QString()) const;
    // The sub-bundle "<name>.bundle", or null when it does not exist.
    std::shared_ptr<Bundle> subBundle(const QString &name) const;

    // The text for `key` in `table` ("Localizable" when empty) of the first preferred language that
    // has the table. A missing key answers `value`, or the key itself when `value` is empty.
    QString localizedString(const QString &key, const QString &value, const QString &table) const;
    // Language folders asked, in order: the device locale's language, "en", "Base".
    static QStringList preferredLanguages();

    // The file of an image by name (".png" assumed when the name has no extension), preferring the
    // "@2x" variant when `scale` is 2 or more; empty when none exists.
    QString imagePath(const QString &name, double scale) const;
    // The image with its device pixel ratio set (1 or 2), or a null image.
    QImage image(const QString &name, double scale) const;

private:
    const QVariantMap *table(const QString &language, const QString &table) const;

    QString m_path;
    mutable std::mutex m_mutex;
    mutable std::map<QString, std::unique_ptr<QVariantMap>> m_tables; // guarded by m_mutex; "lang/table" -> entries (null: absent)
    mutable std::unique_ptr<QVariantMap> m_info;                      // guarded by m_mutex
};
