#pragma once
// Sets style values on objects through Qt's meta-object system.
//
// A key path ("textColor", "titleLabel.font") walks from the element through properties that hold a
// QObject, or through direct children of that object name, to a declared Q_PROPERTY. Names that are
// not declared are never set (QObject::setProperty would silently add a dynamic property). A QWidget
// without a declared property of that name also answers "frame" (its geometry), "backgroundColor"
// (its palette's window brush, filled) and "textColor" (its palette's text roles).
//
// A method is found by a selector's first keyword and its number of arguments ("setTitleColor:
// forState:" is setTitleColor with 2 arguments) among the element's public Q_INVOKABLE methods only;
// every argument must fit its parameter's type (KDStyleSheetArgumentConverter::convertToType).
//
// Made by a sheet after each load, with copies of its enumeration and variable tables; owns the
// converter. Main thread only. Nothing here logs: problems come back as texts for the sheet to report.
#include "stylesheet/KDStyleSheetArgumentConverter.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class Bundle;

class KDStyleSheetArgumentProcessor {
public:
    // What became of one attempt: applied, or why not. `found` tells that a property or method of
    // that name exists (so the problem is the value, not the name).
    struct Outcome {
        bool applied = false;
        bool found = false;
        QString problem;
    };

    // `bundle` null: the main bundle at the time of use.
    KDStyleSheetArgumentProcessor(QHash<QString, int> enums, QVariantMap variables, std::shared_ptr<Bundle> bundle);
    KDStyleSheetArgumentProcessor(const KDStyleSheetArgumentProcessor &) = delete;
    KDStyleSheetArgumentProcessor &operator=(const KDStyleSheetArgumentProcessor &) = delete;

    const QHash<QString, int> &enumsDict() const { return m_enumsDict; }
    const QVariantMap &variablesDict() const { return m_variablesDict; }
    KDStyleSheetArgumentConverter &converter() { return m_converter; }
    const Bundle &bundle() const;

    // A key with a ":" names a method with arguments.
    static bool isSelectorWithMultipleArguments(const QString &key);

    // Sets `value` at `keyPath` on `element`: a text is converted by the value grammar (its own
    // conversion problem is not reported here), a list fits only a property of a structure type.
    Outcome invokePropertyKeyPathName(const QString &keyPath, const QVariant &value, QObject *element);
    // Calls the one-argument invokable method named `key` with `value` by the argument rule.
    Outcome invokeSelectorNameWithArgument(const QString &key, const QVariant &value, QObject *element);
    // Calls `selector` once for every list in `arguments` (a list of argument lists); answers the
    // problems met (items that are not lists, wrong counts, no such method, arguments that do not fit).
    QStringList invokeSelectorNameWithArguments(const QString &selector, const QVariant &arguments, QObject *element);

    QVariant convertArgumentToObject(const QString &text, QString *problem = nullptr);
    // The argument rule: an enumeration name gives its int, another text is converted, a list or map
    // stays as it is (to fit a structure or container parameter).
    QVariant argumentValue(const QVariant &item, QString *problem);

    // The type a key path of `element` takes, when it leads to a settable name.
    bool typeOfKeyPath(QObject *element, const QString &keyPath, QMetaType *type, QString *problem);

private:
    enum class Alias { None, Frame, BackgroundColor, TextColor };
    struct Target {
        QObject *object = nullptr;
        QMetaProperty property;
        Alias alias = Alias::None;
        QString name;
        QMetaType type;
    };
    bool resolveKeyPath(QObject *element, const QString &keyPath, Target *target, QString *problem) const;
    bool write(const Target &target, const QVariant &typed, QString *problem);
    static QList<QMetaMethod> invokableMethods(const QObject *object, const QString &name, int argumentCount);
    static bool hasInvokableNamed(const QObject *object, const QString &name);
    bool invoke(QObject *element, const QList<QMetaMethod> &candidates, const QVariantList &arguments, QString *problem);

    QHash<QString, int> m_enumsDict;
    QVariantMap m_variablesDict;
    std::shared_ptr<Bundle> m_bundle;
    KDStyleSheetArgumentConverter m_converter;
};
