/*
 * Looks up user-visible texts for one shared instance. The constructor fixes the downloadable
 * bundle's path under the documents directory and checks once whether it exists. A lookup first
 * asks that bundle, opened lazily under the mutex and narrowed to a sub-bundle when one is named.
 * Its text is accepted only when its format conversions match the key's; otherwise the main
 * bundle, or its sub-bundle, answers, and an absent text becomes "".
 */
#include "common/KDLocalization.h"

#include "platform/Bundle.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <QFileInfo>

const QString KDLocalization::kNotFoundSentinel = QStringLiteral("STR-NOT-FOUND");

KDLocalization::KDLocalization()
{
    const QString documents = Paths::documentsDirectory();
    // `Q_ASSERT_X` only checks in debug builds; in release an empty directory leaves the path as
    // "/Localization.bundle".
    Q_ASSERT_X(!documents.isEmpty(), "KDLocalization", "Can't find documents directory in user domain!");
    m_localizationBundlePath = documents + QStringLiteral("/Localization.bundle");
    // Existence is decided only here; `setLocalizationBundlePath` does not check it again.
    m_bundleExists = localizationBundlePathExists();
}

KDLocalization &KDLocalization::sharedLocalization()
{
    static KDLocalization instance; // thread-safe once-only initialisation
    return instance;
}

QString KDLocalization::localizedStringWithKey(const QString &key, const QString &comment) const
{
    return localizedStringWithKey(key, comment, defaultLocalizationTable());
}

QString KDLocalization::localizedStringWithKey(const QString &key, const QString &comment, const QString &table) const
{
    return localizedStringWithKey(key, comment, table, QString());
}

QString KDLocalization::localizedStringWithKey(const QString &key, const QString &, const QString &table,
                                               const QString &bundleName) const
{
    std::shared_ptr<Bundle> downloadable = localizationBundle();
    // When a bundle name is given, only the named sub-bundle is asked; if it is missing, the
    // pointer becomes null and the lookup goes straight to the main bundle.
    if (downloadable && !bundleName.isEmpty())
        downloadable = downloadable->subBundle(bundleName);
    if (downloadable) {
        // Passing the sentinel as the default tells a missing key apart from a real text. Example:
        // key "%@ points" accepts "Punkte: %@" but not "%d Punkte".
        const QString text = downloadable->localizedString(key, kNotFoundSentinel, table);
        // A downloaded text must ask for the same arguments as its key.
        if (text != kNotFoundSentinel && Format::signature(text) && Format::signature(text) == Format::signature(key))
            return text;
    }

    const Bundle *main = &Bundle::main();
    std::shared_ptr<Bundle> sub;
    if (!bundleName.isEmpty()) {
        sub = main->subBundle(bundleName);
        // A named sub-bundle missing from the main bundle answers "" rather than the key.
        if (!sub)
            return QStringLiteral("");
        main = sub.get();
    }
    const QString text = main->localizedString(key, QString(), table);
    return text.isNull() ? QStringLiteral("") : text;
}

std::shared_ptr<Bundle> KDLocalization::localizationBundle() const
{
    // This flag is read without the lock; it is written only by the constructor and by
    // `setBundleExists`.
    if (!m_bundleExists)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The bundle is opened once and handed out as a shared pointer, so a caller keeps its copy
    // even after `setLocalizationBundlePath` drops it.
    if (!m_localizationBundle)
        m_localizationBundle = std::make_shared<Bundle>(m_localizationBundlePath);
    return m_localizationBundle;
}

bool KDLocalization::localizationBundlePathExists() const
{
    return QFileInfo::exists(localizationBundlePath());
}

QString KDLocalization::versionStringOfLocalizationBundle() const
{
    const std::shared_ptr<Bundle> bundle = localizationBundle();
    if (!bundle)
        return QString();
    return bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
}

QString KDLocalization::localizationBundlePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_localizationBundlePath;
}

void KDLocalization::setLocalizationBundlePath(const QString &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_localizationBundlePath = path;
    // Dropping the opened bundle makes the next `localizationBundle` call open the new path.
    m_localizationBundle.reset();
}

QString KDLocalization::defaultLocalizationTable() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_defaultLocalizationTable;
}

void KDLocalization::setDefaultLocalizationTable(const QString &table)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultLocalizationTable = table;
}

QString KDLocalizedString(const QString &key)
{
    return KDLocalization::sharedLocalization().localizedStringWithKey(key, QString());
}

QString KDLocalizedString(const QString &key, const QString &comment)
{
    return KDLocalization::sharedLocalization().localizedStringWithKey(key, comment);
}
