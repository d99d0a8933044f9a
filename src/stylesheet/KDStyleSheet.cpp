/*
 * Loads a YAML style sheet and the sheets it imports, in the order the import reader returns. Keys
 * beginning with "$" become variables, and every other key a style. Styles are merged across
 * files, with the file each property came from recorded for warnings. After loading, an argument
 * processor built over the variables applies a style's properties to a QObject. Each property is
 * handled as a frame, a multi-argument selector, a property key path or a single-argument
 * selector. Until a load has built the processor, styling and variable lookups do nothing. The
 * process-wide global sheet sits behind a mutex and is created on first use.
 */
#include "stylesheet/KDStyleSheet.h"

#include "platform/Bundle.h"
#include "stylesheet/KDDefaultStyleSheet.h"
#include "stylesheet/KDStyleSheetArgumentProcessor.h"
#include "stylesheet/KDStyleSheetEnumLoader.h"
#include "stylesheet/KDStyleSheetImportReader.h"
#include "stylesheet/KDStyleSheetLoader.h"
#include "stylesheet/KDStyleSheetLogger.h"
#include "stylesheet/KDStyleSheetTools.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include <mutex>

namespace {
// The mutex covers only reading, creating and replacing the global pointer, not the use of the
// sheet it returns.
std::mutex globalMutex;
std::shared_ptr<KDStyleSheet> globalSheet;

QString describe(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return QStringLiteral("a map");
    if (value.typeId() == QMetaType::QVariantList)
        return QStringLiteral("a list");
    // Text in warnings is cut to 60 characters.
    return QStringLiteral("\"%1\"").arg(value.toString().left(60));
}
}

KDStyleSheet::KDStyleSheet()
{
    // The level belongs to the shared default logger, so every sheet construction resets it to 1
    // for all sheets.
    setCurrentLogLevel(1);
}

KDStyleSheet::KDStyleSheet(const QString &name, std::shared_ptr<Bundle> bundle)
    : KDStyleSheet()
{
    m_bundle = std::move(bundle);
    m_configurationFilename = name;
    m_enumsDict = KDStyleSheetEnumLoader::loadSupportedEnums();
    // The constructor loads at once; reload loads the file named here again.
    reload();
}

KDStyleSheet::~KDStyleSheet() = default;

std::shared_ptr<KDStyleSheet> KDStyleSheet::styleSheetWithContentsOfFile(const QString &name, std::shared_ptr<Bundle> bundle)
{
    return std::make_shared<KDStyleSheet>(name, std::move(bundle));
}

std::shared_ptr<KDStyleSheet> KDStyleSheet::globalStyleSheet()
{
    std::lock_guard<std::mutex> lock(globalMutex);
    // The sheet made here is built without a file, so it has no processor until a file is loaded
    // into it.
    if (!globalSheet)
        globalSheet = std::make_shared<KDDefaultStyleSheet>();
    return globalSheet;
}

void KDStyleSheet::setGlobalStyleSheet(std::shared_ptr<KDStyleSheet> sheet)
{
    std::lock_guard<std::mutex> lock(globalMutex);
    globalSheet = std::move(sheet);
}

const Bundle &KDStyleSheet::bundle() const
{
    return m_bundle ? *m_bundle : Bundle::main();
}

int KDStyleSheet::currentLogLevel() const
{
    return KDStyleSheetLogger::defaultLogger().currentLogLevel();
}

void KDStyleSheet::setCurrentLogLevel(int level)
{
    KDStyleSheetLogger::defaultLogger().setCurrentLogLevel(level);
}

QHash<QString, QVariant> KDStyleSheet::convertedVariablesDict() const
{
    // Empty before the first load has built a processor.
    return m_argumentProcessor ? m_argumentProcessor->converter().convertedVariables() : QHash<QString, QVariant>();
}

void KDStyleSheet::reload()
{
    loadContentsOfFile(m_configurationFilename);
}

void KDStyleSheet::loadContentsOfFile(const QString &name)
{
    QElapsedTimer timer;
    timer.start();
    m_configurationFilename = name;
    // Enums are loaded once; a sheet built without a name gets them on its first load.
    if (m_enumsDict.isEmpty())
        m_enumsDict = KDStyleSheetEnumLoader::loadSupportedEnums();
    // Everything from the previous load is cleared, warnings included, so a reload reports its
    // problems again. While loading runs, styling calls return early because the processor is
    // gone.
    m_variablesDict.clear();
    m_stylesDict.clear();
    m_variableFiles.clear();
    m_styleFiles.clear();
    m_propertyFiles.clear();
    m_loadedFiles.clear();
    m_warned.clear();
    m_argumentProcessor.reset();

    KDStyleSheetImportReader reader(bundle(), [this](const QString &file, const QString &message) {
        warn(file, QString(), message);
    });
    // No import list counts as an empty one: nothing is loaded, but the processor is still built.
    const std::optional<QStringList> names = reader.parseImports(name);
    m_mainFile = QFileInfo(name).fileName();
    for (const QString &sheet : names.value_or(QStringList())) {
        const QString path = reader.pathForName(sheet);
        // When the main sheet appears in the list, the resolved file name replaces the name given.
        if (sheet == name)
            m_mainFile = QFileInfo(path).fileName();
        const QString file = QFileInfo(path).fileName();
        QString error;
        // An unreadable file is skipped with a warning, and the other files still load.
        const std::optional<QVariantList> documents = KDStyleSheetLoader::loadYamlFile(path, &error);
        if (!documents) {
            warn(file, QString(), QStringLiteral("not valid YAML (%1); the file is skipped").arg(error));
            continue;
        }
        m_loadedFiles << sheet;
        // Only the first YAML document of a file is used.
        if (!documents->isEmpty())
            splitDocument(documents->first(), file);
    }
    // List bodies are turned into maps only after every file is merged, so a list in one file and
    // a map in another meet as a conflict in mergeStyles.
    finishListBodies();

    // Built after all files are read, so a variable from any file is available to every style.
    m_argumentProcessor = std::make_shared<KDStyleSheetArgumentProcessor>(m_enumsDict, m_variablesDict, m_bundle);
    KDStyleSheetLogger::defaultLogger().log(QString::asprintf("parsed %d variables and %d styles (%.1f ms)",
                                                              static_cast<int>(m_variablesDict.size()),
                                                              static_cast<int>(m_stylesDict.size()),
                                                              static_cast<double>(timer.nsecsElapsed()) / 1e6));
}

void KDStyleSheet::splitDocument(const QVariant &document, const QString &file)
{
    QVariantMap styles;
    auto take = [&](const QString &key, const QVariant &value) {
        if (key.startsWith(QLatin1Char('$'))) {
            m_variablesDict.insert(key, value);
            m_variableFiles.insert(key, file);
        } else {
            styles.insert(key, value);
        }
    };
    if (document.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = document.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            take(it.key(), it.value());
    } else if (document.typeId() == QMetaType::QVariantList) {
        const QVariantList items = document.toList();
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Empty maps are skipped too; items are numbered from 1 in the warning.
            if (items[i].typeId() != QMetaType::QVariantMap || items[i].toMap().isEmpty()) {
                warn(file, QString(), QStringLiteral("item %1 of the top-level list is not a map; skipped").arg(i + 1));
                continue;
            }
            const QVariantMap map = items[i].toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                take(it.key(), it.value());
        }
    } else {
        // An empty document, such as an empty file, is skipped without a warning.
        if (!document.toString().isEmpty())
            warn(file, QString(), QStringLiteral("the first document is neither a map nor a list; the file is skipped"));
        return;
    }
    // Variables were stored as they came, and styles are merged only now.
    mergeStyles(styles, file);
}

void KDStyleSheet::mergeStyles(const QVariantMap &styles, const QString &file)
{
    for (auto it = styles.constBegin(); it != styles.constEnd(); ++it) {
        const QString &style = it.key();
        const QVariant &body = it.value();
        auto existing = m_stylesDict.find(style);
        // A first definition records its file, for the style and for each of its map properties.
        if (existing == m_stylesDict.end()) {
            m_stylesDict.insert(style, body);
            m_styleFiles.insert(style, file);
            if (body.typeId() == QMetaType::QVariantMap) {
                QHash<QString, QString> &files = m_propertyFiles[style];
                const QVariantMap properties = body.toMap();
                for (auto p = properties.constBegin(); p != properties.constEnd(); ++p)
                    files.insert(p.key(), file);
            }
            continue;
        }
        // When both definitions are maps, a later file's properties replace same-named ones and
        // the rest stay. A{color: red, size: 2} then B{color: blue} gives {color: blue, size: 2},
        // with color traced to B and size to A.
        if (existing->typeId() == QMetaType::QVariantMap && body.typeId() == QMetaType::QVariantMap) {
            QVariantMap merged = existing->toMap();
            QHash<QString, QString> &files = m_propertyFiles[style];
            const QVariantMap properties = body.toMap();
            for (auto p = properties.constBegin(); p != properties.constEnd(); ++p) {
                merged.insert(p.key(), p.value());
                files.insert(p.key(), file);
            }
            *existing = merged;
            continue;
        }
        // In any other case the first definition stays and the warning names its file.
        warn(file, style, QStringLiteral("also defined in %1, and not both times as a map; the definition of %1 stays")
                              .arg(m_styleFiles.value(style)));
    }
}

void KDStyleSheet::finishListBodies()
{
    for (auto it = m_stylesDict.begin(); it != m_stylesDict.end(); ++it) {
        if (it->typeId() != QMetaType::QVariantList)
            continue;
        const QString &style = it.key();
        const QString file = m_styleFiles.value(style);
        QHash<QString, QString> &files = m_propertyFiles[style];
        QVariantMap body;
        const QVariantList items = it->toList();
        // Items are merged in order, and a later item's key replaces an earlier one's; every
        // property is traced to the style's file. A list with no valid item becomes an empty map.
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].typeId() != QMetaType::QVariantMap || items[i].toMap().isEmpty()) {
                warn(file, style, QStringLiteral("item %1 of the style's list is not a map; skipped").arg(i + 1));
                continue;
            }
            const QVariantMap item = items[i].toMap();
            for (auto p = item.constBegin(); p != item.constEnd(); ++p) {
                body.insert(p.key(), p.value());
                files.insert(p.key(), file);
            }
        }
        *it = body;
    }
}

std::optional<QVariantMap> KDStyleSheet::getStyleObject(const QString &style)
{
    const auto it = m_stylesDict.constFind(style);
    if (it == m_stylesDict.constEnd())
        return std::nullopt;
    if (it->typeId() == QMetaType::QVariantMap)
        return it->toMap();
    // A style written with no body is treated as absent without a warning and stays in the
    // dictionary.
    if (it->typeId() == QMetaType::QString && it->toString().isEmpty())
        return std::nullopt;
    // Removing the style means later lookups find nothing and do not warn again.
    warn(m_styleFiles.value(style), style, QStringLiteral("its body is %1, not a map of properties; the style is removed").arg(describe(*it)));
    m_stylesDict.remove(style);
    return std::nullopt;
}

void KDStyleSheet::styleElementWithStyles(QObject *element, const QString &styles)
{
    if (!element)
        return;
    // Names are separated by spaces and applied in order, so a later style's property is applied
    // after an earlier one's with the same name.
    const QStringList names = KDStyleSheetTools::trimSpacesAndTabs(styles).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &name : names)
        styleElementWithSingleStyle(element, name);
}

void KDStyleSheet::styleElementWithSingleStyle(QObject *element, const QString &style)
{
    if (!element || !m_argumentProcessor)
        return;
    const std::optional<QVariantMap> body = getStyleObject(style);
    if (!body)
        return;
    // The QPointer becomes null if the element is destroyed while properties are applied.
    const QPointer<QObject> guard(element);
    // A method the style calls might reload this sheet: the processor in use stays alive till the end.
    const std::shared_ptr<KDStyleSheetArgumentProcessor> processor = m_argumentProcessor;
    for (auto it = body->constBegin(); it != body->constEnd(); ++it) {
        if (!guard)
            return; // a method the style called destroyed the element
        applyProperty(*processor, element, style, it.key(), it.value());
    }
}

void KDStyleSheet::applyProperty(KDStyleSheetArgumentProcessor &processor, QObject *element, const QString &style,
                                 const QString &key, const QVariant &value)
{
    const QString file = fileOfProperty(style, key);
    auto report = [&](const QString &message) { warn(file, style, QStringLiteral("\"%1\": %2").arg(key, message)); };

    // "frame" and any key path ending in ".frame" take the rectangle route.
    if (key == QLatin1String("frame") || key.endsWith(QStringLiteral(".frame"))) {
        QString problem;
        if (!setFrameWithArguments(value, element, key, &problem))
            report(problem);
        return;
    }
    if (KDStyleSheetArgumentProcessor::isSelectorWithMultipleArguments(key)) {
        for (const QString &problem : processor.invokeSelectorNameWithArguments(key, value, element))
            report(problem);
        return;
    }

    QString conversionProblem;
    // A string value is converted here only to learn of a conversion problem. That problem is
    // reported at the end whether or not the value could be applied.
    if (value.typeId() == QMetaType::QString)
        processor.convertArgumentToObject(value.toString(), &conversionProblem);
    KDStyleSheetArgumentProcessor::Outcome assigned;
    // A map is never assigned to a property; it can only be passed to a method.
    if (value.typeId() != QMetaType::QVariantMap)
        assigned = processor.invokePropertyKeyPathName(key, value, element);
    if (!assigned.applied) {
        const KDStyleSheetArgumentProcessor::Outcome called = processor.invokeSelectorNameWithArgument(key, value, element);
        if (!called.applied) {
            // Only one problem is reported, in this order: conversion, a property that was found,
            // a method that was found, a dotted key path, a map value, and finally a name that
            // matches nothing.
            if (!conversionProblem.isEmpty())
                report(conversionProblem);
            else if (assigned.found)
                report(assigned.problem);
            else if (called.found)
                report(called.problem);
            else if (key.contains(QLatin1Char('.')))
                report(assigned.problem);
            else if (value.typeId() == QMetaType::QVariantMap)
                report(QStringLiteral("a map is no value, and %1 has no invokable method of that name")
                           .arg(QString::fromLatin1(element->metaObject()->className())));
            else
                report(QStringLiteral("%1 has no property or invokable method of that name")
                           .arg(QString::fromLatin1(element->metaObject()->className())));
            return;
        }
    }
    // A conversion problem is reported even when the value was applied.
    if (!conversionProblem.isEmpty())
        report(conversionProblem);
}

bool KDStyleSheet::setFrameWithArguments(const QVariant &arguments, QObject *element, const QString &keyPath, QString *problem)
{
    QString reason;
    bool done = false;
    if (!element || !m_argumentProcessor) {
        reason = QStringLiteral("nothing to set");
    } else if (arguments.typeId() != QMetaType::QVariantList || arguments.toList().size() != 4) {
        reason = QStringLiteral("a frame is a list of 4 numbers [x, y, width, height], not %1").arg(describe(arguments));
    } else {
        QMetaType type;
        // When the key path's type cannot be found, typeOfKeyPath fills in the reason.
        if (m_argumentProcessor->typeOfKeyPath(element, keyPath, &type, &reason)) {
            if (type.id() != QMetaType::QRect && type.id() != QMetaType::QRectF) {
                reason = QStringLiteral("\"%1\" is no rectangle (%2)").arg(keyPath, QString::fromLatin1(type.name()));
            } else {
                const KDStyleSheetArgumentProcessor::Outcome outcome =
                    m_argumentProcessor->invokePropertyKeyPathName(keyPath, arguments, element);
                done = outcome.applied;
                reason = outcome.problem;
            }
        }
    }
    if (problem)
        *problem = done ? QString() : reason;
    return done;
}

QVariant KDStyleSheet::objectForVariableName(const QString &name)
{
    if (!m_argumentProcessor)
        return QVariant();
    // Warnings name the variable's file, or the main file for a name that has none.
    const QString file = m_variableFiles.value(name, m_mainFile);
    if (!name.startsWith(QLatin1Char('$'))) {
        warn(file, QString(), QStringLiteral("\"%1\" is no variable name (they begin with \"$\")").arg(name));
        return QVariant();
    }
    QString problem;
    const QVariant value = m_argumentProcessor->convertArgumentToObject(name, &problem);
    if (!problem.isEmpty())
        warn(file, QString(), QStringLiteral("variable \"%1\": %2").arg(name, problem));
    return value;
}

QString KDStyleSheet::fileOfProperty(const QString &style, const QString &key) const
{
    const auto files = m_propertyFiles.constFind(style);
    if (files != m_propertyFiles.constEnd()) {
        const auto file = files->constFind(key);
        if (file != files->constEnd())
            return *file;
    }
    // A property without a recorded file falls back to its style's file, and then to the main
    // file.
    return m_styleFiles.value(style, m_mainFile);
}

void KDStyleSheet::warn(const QString &file, const QString &style, const QString &message)
{
    // The text reads "file: style "name": message", with either prefix left out when empty. The
    // same text is logged once per load.
    QString text = file.isEmpty() ? QString() : file + QStringLiteral(": ");
    if (!style.isEmpty())
        text += QStringLiteral("style \"%1\": ").arg(style);
    text += message;
    if (m_warned.contains(text))
        return;
    m_warned.insert(text);
    KDStyleSheetLogger::defaultLogger().log(text);
}
