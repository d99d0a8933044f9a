/*
 * Builds every font from a family at a whole pixel size with hinting off. Bundle fonts are loaded
 * once from a JSON manifest that maps design names to file names. Each loaded name is stored with
 * its family and also set as a Qt substitution. named triggers the loading, then tries the stored
 * family, then an installed family of that name, and otherwise falls back to the system font.
 */
#include "platform/ui/Font.h"

#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {
const char *const kSystemFamily = "DejaVu Sans";

QHash<QString, QString> &registeredNames()
{
    static QHash<QString, QString> names;
    return names;
}

QFont sized(QFont font, qreal size)
{
    // The size becomes a pixel size of at least 1: 0.4 gives 1, 16.6 gives 17.
    font.setPixelSize(qMax(1, int(std::lround(size))));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
}

QFont Font::systemFont(qreal size)
{
    return sized(QFont(QString::fromLatin1(kSystemFamily)), size);
}

QFont Font::boldSystemFont(qreal size)
{
    QFont font = systemFont(size);
    font.setBold(true);
    return font;
}

QStringList Font::registerBundleFonts()
{
    // The static flag and list make later calls answer the first result without rereading; a
    // failed first load is not retried.
    static bool done = false;
    static QStringList names;
    if (done)
        return names;
    done = true;
    const QString manifest = Bundle::main().pathForResource(QStringLiteral("Fonts"), QStringLiteral("json"),
                                                            QStringLiteral("fonts"));
    QFile file(manifest);
    if (manifest.isEmpty() || !file.open(QIODevice::ReadOnly))
        return names;
    const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QString fileName = it.value().toString();
        // Skips empty names and any with a slash or "..", so only files directly in the fonts
        // folder load.
        if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QStringLiteral("..")))
            continue;
        const QString path = Bundle::main().pathForResource(fileName, QString(), QStringLiteral("fonts"));
        // -1 marks both a file not found in the bundle and one the font database rejects.
        const int id = path.isEmpty() ? -1 : QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            ConsoleLog::log(QStringLiteral("Font: could not load %1 for %2").arg(fileName, it.key()));
            continue;
        }
        // A file may report several families (the plain one first); the most specific is last.
        const QString family = families.last();
        registeredNames().insert(it.key(), family);
        // The substitution lets a plain QFont of the design name elsewhere resolve to the loaded
        // family.
        QFont::insertSubstitution(it.key(), family);
        names << it.key();
    }
    return names;
}

QString Font::familyForName(const QString &name)
{
    return registeredNames().value(name);
}

qreal Font::size(const QFont &font)
{
    // Pixel size when set, as sized() sets it; otherwise the point size of a font made elsewhere.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

QFont Font::named(const QString &name, qreal size)
{
    registerBundleFonts();
    const QString family = familyForName(name);
    if (!family.isEmpty())
        return sized(QFont(family), size);
    if (QFontDatabase::hasFamily(name))
        return sized(QFont(name), size);
    // The static set makes each unknown name warn only on its first request.
    static QSet<QString> warned;
    if (!warned.contains(name)) {
        warned.insert(name);
        ConsoleLog::log(QStringLiteral("Font: no font named \"%1\", using the system font").arg(name));
    }
    return systemFont(size);
}
