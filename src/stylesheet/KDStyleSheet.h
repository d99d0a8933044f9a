#pragma once
// A style sheet: variables and named styles read from YAML files of the bundle, applied to objects.
//
// Loading (`loadContentsOfFile`): the named sheet and everything it imports ("#import <name>" lines,
// KDStyleSheetImportReader) are read in load order, imports first. In each file's first YAML document
// (a map, or a list of one-key maps) a key beginning with "$" is a variable, any other key a style
// whose body is a map of property to value, a list of one-key maps (made a map after loading, later
// items winning) or "" (no properties). A later file's variables replace earlier ones; a style that
// several files define as maps is merged property by property, the later file winning; if either
// definition is not a map, the first one stays. A summary line "parsed N variables and M styles"
// goes to the console.
//
// Application (`styleElementWithStyles`): each property of each named style is set on the element:
//   "frame" or "<path>.frame" with [x, y, width, height]  sets a rectangle at that key path;
//   "first:second:" with a list of argument lists         calls that invokable method once per list;
//   any other key                                          sets the key path to the converted value,
//                                                          else calls the one-argument method "key".
// Values follow KDStyleSheetArgumentConverter; objects are reached as KDStyleSheetArgumentProcessor
// says. Nothing stops on bad input: a file that is not valid YAML, a value of the wrong type, an
// unknown variable, property or method each give one developer warning ("Style > <file>: style
// \"<name>\": ...") and the rest of the sheet still applies.
//
// Screens style themselves on the global sheet:
//   KDStyleSheet::globalStyleSheet()->styleElementWithStyles(this, QStringLiteral("KDLoginViewController"));
//   KDStyleSheet::globalStyleSheet()->styleElementWithStyles(button, QStringLiteral("KDForgotPasswordViewController.resetPasswordButton"));
// and read variables with `objectForVariableName(QStringLiteral("$mainColor"))`.
//
// Loading may run on any thread but a sheet must not be loaded while it is applied; application and
// variable reads touch views and caches and run on the main thread. The global sheet is shared.
#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class Bundle;
class KDStyleSheetArgumentProcessor;
class QObject;

class KDStyleSheet {
public:
    // An empty sheet: no variables, no styles, nothing applies.
    KDStyleSheet();
    // Loads the sheet `name` (a name of a sheet of `bundle`, or a file path). `bundle` null: the
    // main bundle at the time of use.
    explicit KDStyleSheet(const QString &name, std::shared_ptr<Bundle> bundle = nullptr);
    virtual ~KDStyleSheet();
    KDStyleSheet(const KDStyleSheet &) = delete;
    KDStyleSheet &operator=(const KDStyleSheet &) = delete;

    static std::shared_ptr<KDStyleSheet> styleSheetWithContentsOfFile(const QString &name, std::shared_ptr<Bundle> bundle = nullptr);

    // The sheet last given to `setGlobalStyleSheet`, or else an empty KDDefaultStyleSheet made once.
    static std::shared_ptr<KDStyleSheet> globalStyleSheet();
    static void setGlobalStyleSheet(std::shared_ptr<KDStyleSheet> sheet);

    // Loads `configurationFilename` again.
    void reload();
    // Replaces all variables and styles with those of the sheet `name` and its imports.
    void loadContentsOfFile(const QString &name);

    // Applies the styles named in `styles` (names separated by spaces) to `element`, in order.
    void styleElementWithStyles(QObject *element, const QString &styles);
    // Applies one style; an unknown style name does nothing. Every style applied passes here (a
    // subclass may watch the names).
    virtual void styleElementWithSingleStyle(QObject *element, const QString &style);
    // The body of a style when it is a map; none for an unknown style or one without properties. A
    // body of any other kind is reported and removed.
    std::optional<QVariantMap> getStyleObject(const QString &style);
    // The converted value of a variable ("$name"), cached until the next load; an invalid QVariant
    // when the variable is missing or gives no value (reported once).
    QVariant objectForVariableName(const QString &name);
    // The frame rule: `arguments` must be a list of 4 numbers, set as a rectangle at `keyPath`;
    // false, with the reason, when it cannot be.
    bool setFrameWithArguments(const QVariant &arguments, QObject *element, const QString &keyPath, QString *problem = nullptr);

    int currentLogLevel() const;
    void setCurrentLogLevel(int level);
    QString configurationFilename() const { return m_configurationFilename; }
    const QVariantMap &variablesDict() const { return m_variablesDict; }
    const QVariantMap &stylesDict() const { return m_stylesDict; }
    const QHash<QString, int> &enumsDict() const { return m_enumsDict; }
    QHash<QString, QVariant> convertedVariablesDict() const;
    KDStyleSheetArgumentProcessor *argumentProcessor() const { return m_argumentProcessor.get(); }
    // The names of the files the last load read, in load order.
    QStringList loadedFiles() const { return m_loadedFiles; }

protected:
    const Bundle &bundle() const;

private:
    void splitDocument(const QVariant &document, const QString &file);
    void mergeStyles(const QVariantMap &styles, const QString &file);
    void finishListBodies();
    void applyProperty(KDStyleSheetArgumentProcessor &processor, QObject *element, const QString &style, const QString &key,
                       const QVariant &value);
    QString fileOfProperty(const QString &style, const QString &key) const;
    void warn(const QString &file, const QString &style, const QString &message);

    std::shared_ptr<Bundle> m_bundle;
    QString m_configurationFilename;
    QString m_mainFile; // file name of the named sheet, for warnings
    QVariantMap m_variablesDict;
    QVariantMap m_stylesDict;
    QHash<QString, int> m_enumsDict;
    std::shared_ptr<KDStyleSheetArgumentProcessor> m_argumentProcessor; // held by running applications too
    QStringList m_loadedFiles;
    QHash<QString, QString> m_variableFiles;               // variable -> file that defined it last
    QHash<QString, QString> m_styleFiles;                  // style -> file of the body kept
    QHash<QString, QHash<QString, QString>> m_propertyFiles; // style -> property -> file
    QSet<QString> m_warned;                                // warnings already given since the load
};
