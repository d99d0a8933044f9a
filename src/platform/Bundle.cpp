/*
 * Locates a folder of resources and answers lookups in it: the info dictionary, files by name,
 * sub-bundles, localized strings and images. A process-wide main bundle is created lazily under
 * mainMutex and rebuilt after setMainPath. Each instance parses its info dictionary and string
 * tables on first use and caches them under its own mutex, so lookups may run on several threads
 * at once. Localized strings and resource paths both walk the folders named by preferredLanguages.
 */
#include "platform/Bundle.h"

#include "platform/DeviceProfile.h"
#include "platform/JsonFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// These three are shared by main() and setMainPath and are read or written only under mainMutex.
std::mutex mainMutex;
std::unique_ptr<Bundle> mainBundle;
QString mainPathOverride;
}

Bundle::Bundle(QString path)
    : m_path(QDir::cleanPath(path))
{
}

QString Bundle::defaultMainPath()
{
    // KD_BUNDLE_DIR wins whenever it is set, without a check that the folder exists.
    const QString env = qEnvironmentVariable("KD_BUNDLE_DIR");
    if (!env.isEmpty())
        return env;
    // applicationDirPath needs an application object, so without one the folder beside the
    // executable is not tried.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/resources");
        if (QFileInfo(beside).isDir())
            return beside;
    }
#ifdef KD_SOURCE_BUNDLE_DIR
    return QStringLiteral(KD_SOURCE_BUNDLE_DIR);
#else
    return QStringLiteral("resources");
#endif
}

Bundle &Bundle::main()
{
    std::lock_guard<std::mutex> lock(mainMutex);
    if (!mainBundle)
        mainBundle = std::make_unique<Bundle>(mainPathOverride.isEmpty() ? defaultMainPath() : mainPathOverride);
    return *mainBundle;
}

void Bundle::setMainPath(const QString &path)
{
    std::lock_guard<std::mutex> lock(mainMutex);
    mainPathOverride = path;
    // The next main() builds a fresh bundle; references returned by earlier calls point to the
    // destroyed one.
    mainBundle.reset();
}

bool Bundle::exists() const
{
    return QFileInfo(m_path).isDir();
}

QVariantMap Bundle::infoDictionary() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Info.json is read once and the result is cached even when the file was not found, so the
    // file is never read again.
    if (!m_info) {
        bool found = false;
        m_info = std::make_unique<QVariantMap>(JsonFile::readObject(m_path + QStringLiteral("/Info.json"), QStringLiteral("Bundle"), &found));
    }
    return *m_info;
}

QVariant Bundle::objectForInfoDictionaryKey(const QString &key) const
{
    return infoDictionary().value(key);
}

QString Bundle::bundleIdentifier() const
{
    return objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")).toString();
}

QString Bundle::pathForResource(const QString &name, const QString &type, const QString &directory) const
{
    if (name.isEmpty())
        return QString();
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    // Folders are tried in order and the first existing file wins. With a German locale, for
    // example, the order is <path>/<directory>/file, <path>/file, then the de, en and Base .lproj
    // folders.
    QStringList folders;
    if (!directory.isEmpty())
        folders << m_path + QLatin1Char('/') + directory;
    folders << m_path;
    for (const QString &language : preferredLanguages())
        folders << m_path + QLatin1Char('/') + language + QStringLiteral(".lproj");
    for (const QString &folder : folders) {
        const QString candidate = folder + QLatin1Char('/') + file;
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

std::shared_ptr<Bundle> Bundle::subBundle(const QString &name) const
{
    // Names with '/' or '..' are refused before any lookup, so only a "<name>.bundle" entry found
    // by pathForResource can be returned.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QStringLiteral("..")))
        return nullptr;
    const QString path = pathForResource(name, QStringLiteral("bundle"));
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return nullptr;
    return std::make_shared<Bundle>(path);
}

QStringList Bundle::preferredLanguages()
{
    QStringList languages;
    const QString language = QLocale::languageToCode(DeviceProfile::current().locale.language());
    // The "C" locale names no language and is skipped.
    if (!language.isEmpty() && language != QLatin1String("C"))
        languages << language;
    if (!languages.contains(QStringLiteral("en")))
        languages << QStringLiteral("en");
    languages << QStringLiteral("Base");
    return languages;
}

const QVariantMap *Bundle::table(const QString &language, const QString &tableName) const
{
    const QString cacheKey = language + QLatin1Char('/') + tableName;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_tables.find(cacheKey);
    if (it == m_tables.end()) {
        bool found = false;
        QVariantMap entries = JsonFile::readObject(
            m_path + QLatin1Char('/') + language + QStringLiteral(".lproj/") + tableName + QStringLiteral(".json"),
            QStringLiteral("Bundle"), &found);
        // A missing table is cached as null, so its file is not looked for again.
        it = m_tables.emplace(cacheKey, found ? std::make_unique<QVariantMap>(std::move(entries)) : nullptr).first;
    }
    return it->second.get();
}

QString Bundle::localizedString(const QString &key, const QString &value, const QString &tableName) const
{
    const QString name = tableName.isEmpty() ? QStringLiteral("Localizable") : tableName;
    for (const QString &language : preferredLanguages()) {
        const QVariantMap *entries = table(language, name);
        if (!entries)
            continue;
        const auto it = entries->constFind(key);
        if (it != entries->constEnd() && it->typeId() == QMetaType::QString)
            return it->toString();
        // The first language whose table exists decides. A key missing there answers `value` or
        // the key, without falling back to later languages.
        break;
    }
    return value.isEmpty() ? key : value;
}

QString Bundle::imagePath(const QString &name, double scale) const
{
    if (name.isEmpty() || name.contains(QStringLiteral("..")))
        return QString();
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    QString base = info.suffix().isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    if (base.endsWith(QStringLiteral("@2x")))
        base.chop(3);
    QStringList candidates;
    // At scale 2 or more the @2x file is tried first; below that the plain file comes first, with
    // @2x as the fallback.
    if (scale >= 2.0)
        candidates << base + QStringLiteral("@2x.") + suffix;
    candidates << base + QLatin1Char('.') + suffix;
    if (scale < 2.0)
        candidates << base + QStringLiteral("@2x.") + suffix;
    // For every candidate, images/ is searched before the top level.
    for (const QString &folder : {m_path + QStringLiteral("/images"), m_path}) {
        for (const QString &candidate : candidates) {
            const QString path = folder + QLatin1Char('/') + candidate;
            if (QFileInfo::exists(path))
                return path;
        }
    }
    return QString();
}

QImage Bundle::image(const QString &name, double scale) const
{
    const QString path = imagePath(name, scale);
    if (path.isEmpty())
        return QImage();
    QImage image(path);
    if (!image.isNull())
        image.setDevicePixelRatio(QFileInfo(path).completeBaseName().endsWith(QStringLiteral("@2x")) ? 2.0 : 1.0);
    return image;
}
