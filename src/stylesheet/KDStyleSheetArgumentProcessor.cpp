/*
 * Applies style-sheet values to QObjects. A key path is resolved to a target (a declared property
 * or a widget alias), the value is converted and fitted to the target's type by the owned
 * converter, and then written. A selector is matched against public invokable methods by name and
 * argument count, and each call's arguments are fitted to the first candidate that accepts them
 * all. Property sets and single-argument calls report through an Outcome; multi-call selectors
 * report through a list of problem texts.
 */
#include "stylesheet/KDStyleSheetArgumentProcessor.h"

#include "platform/Bundle.h"
#include "stylesheet/KDStyleSheetArgumentHelper.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include <array>

namespace {
// QMetaMethod::invoke takes at most ten generic arguments. invokeSelectorNameWithArguments rejects
// larger counts before lookup, so every index into the fixed arrays in invoke stays in range.
constexpr int kMaxArguments = 10;

QString className(const QObject *object)
{
    return QString::fromLatin1(object->metaObject()->className());
}
}

// m_converter is declared last, so the tables and bundle are already initialised when it is
// constructed with this pointer.
KDStyleSheetArgumentProcessor::KDStyleSheetArgumentProcessor(QHash<QString, int> enums, QVariantMap variables,
                                                             std::shared_ptr<Bundle> bundle)
    : m_enumsDict(std::move(enums))
    , m_variablesDict(std::move(variables))
    , m_bundle(std::move(bundle))
    , m_converter(this)
{
}

const Bundle &KDStyleSheetArgumentProcessor::bundle() const
{
    return m_bundle ? *m_bundle : Bundle::main();
}

bool KDStyleSheetArgumentProcessor::isSelectorWithMultipleArguments(const QString &key)
{
    return key.contains(QLatin1Char(':'));
}

QVariant KDStyleSheetArgumentProcessor::convertArgumentToObject(const QString &text, QString *problem)
{
    return m_converter.convertArgumentToObject(text, problem);
}

QVariant KDStyleSheetArgumentProcessor::argumentValue(const QVariant &item, QString *problem)
{
    // `problem` must not be null; it is cleared so callers can test it for emptiness afterwards.
    // Items that are not text, such as lists, maps or numbers, pass through unchanged. The
    // enumeration table is checked before the value grammar, so an exact enumeration name wins
    // here even over a text that would read as a variable, image or colour.
    problem->clear();
    if (item.typeId() != QMetaType::QString)
        return item;
    const QString text = item.toString();
    const auto enumValue = m_enumsDict.constFind(text);
    if (enumValue != m_enumsDict.constEnd())
        return *enumValue;
    return m_converter.convertArgumentToObject(text, problem);
}

bool KDStyleSheetArgumentProcessor::resolveKeyPath(QObject *element, const QString &keyPath, Target *target, QString *problem) const
{
    // Every part but the last must lead to an object: "titleLabel.font" walks once through
    // titleLabel and then looks for font on it. An empty part, as in "a..b" or ".font", fails in
    // the loop; a trailing dot leaves an empty last name that fails below.
    const QStringList parts = keyPath.split(QLatin1Char('.'));
    QObject *object = element;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.isEmpty()) {
            *problem = QStringLiteral("\"%1\" is no key path").arg(keyPath);
            return false;
        }
        const int index = object->metaObject()->indexOfProperty(part.toLatin1().constData());
        QObject *next = nullptr;
        if (index >= 0) {
            const QMetaProperty property = object->metaObject()->property(index);
            // Only a property whose type is a QObject pointer can be walked through. A value-typed
            // property of that name ends the path with a problem rather than falling back to a
            // child search.
            if (!property.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
                *problem = QStringLiteral("\"%1\" of %2 holds no object, so \"%3\" cannot go on through it")
                               .arg(part, className(object), keyPath);
                return false;
            }
            next = property.read(object).value<QObject *>();
        } else {
            // Children are searched one level deep only, by object name, and only when no declared
            // property has that name.
            next = object->findChild<QObject *>(part, Qt::FindDirectChildrenOnly);
            if (!next) {
                *problem = QStringLiteral("%1 has no object property or child named \"%2\"").arg(className(object), part);
                return false;
            }
        }
        // Either route can yield a null object, for example a pointer property that is currently
        // unset.
        if (!next) {
            *problem = QStringLiteral("\"%1\" of %2 is empty").arg(part, className(object));
            return false;
        }
        object = next;
    }

    const QString &name = parts.last();
    target->object = object;
    target->name = name;
    const int index = name.isEmpty() ? -1 : object->metaObject()->indexOfProperty(name.toLatin1().constData());
    if (index >= 0) {
        target->property = object->metaObject()->property(index);
        target->type = target->property.metaType();
        return true;
    }
    // The aliases apply only when no declared property matched. A widget class that declares its
    // own frame or textColor property is therefore set through that property instead.
    if (object->isWidgetType()) {
        if (name == QLatin1String("frame")) {
            target->alias = Alias::Frame;
            target->type = QMetaType::fromType<QRect>();
            return true;
        }
        if (name == QLatin1String("backgroundColor") || name == QLatin1String("textColor")) {
            target->alias = name == QLatin1String("textColor") ? Alias::TextColor : Alias::BackgroundColor;
            target->type = QMetaType::fromType<QBrush>();
            return true;
        }
    }
    *problem = QStringLiteral("%1 has no property \"%2\"").arg(className(object), name);
    return false;
}

bool KDStyleSheetArgumentProcessor::typeOfKeyPath(QObject *element, const QString &keyPath, QMetaType *type, QString *problem)
{
    Target target;
    // A null element returns false without setting `problem`.
    if (!element || !resolveKeyPath(element, keyPath, &target, problem))
        return false;
    *type = target.type;
    return true;
}

bool KDStyleSheetArgumentProcessor::write(const Target &target, const QVariant &typed, QString *problem)
{
    // widget is non-null whenever alias is not None, because resolveKeyPath sets aliases only for
    // widget types.
    QWidget *widget = target.object->isWidgetType() ? static_cast<QWidget *>(target.object) : nullptr;
    switch (target.alias) {
    case Alias::Frame:
        widget->setGeometry(typed.toRect());
        return true;
    case Alias::BackgroundColor: {
        const QBrush brush = typed.value<QBrush>();
        QPalette palette = widget->palette();
        // A brush with no style restores the application palette's window brush for this widget
        // and turns auto-fill off. Any other brush is painted by turning auto-fill on.
        if (brush.style() == Qt::NoBrush) {
            palette.setBrush(QPalette::Window, QApplication::palette(widget).brush(QPalette::Window));
            widget->setAutoFillBackground(false);
        } else {
            palette.setBrush(QPalette::Window, brush);
            widget->setAutoFillBackground(true);
        }
        widget->setPalette(palette);
        return true;
    }
    case Alias::TextColor: {
        QPalette palette = widget->palette();
        const QBrush brush = typed.value<QBrush>();
        // Text colour covers the window text, text and button text roles. A brush with no style
        // resets each role to its application palette value.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setBrush(role, brush.style() == Qt::NoBrush ? QApplication::palette(widget).brush(role) : brush);
        widget->setPalette(palette);
        return true;
    }
    case Alias::None:
        break;
    }
    // Only targets without an alias reach this point, each holding the declared property found by
    // resolveKeyPath.
    if (!target.property.isWritable()) {
        *problem = QStringLiteral("property \"%1\" of %2 is read-only").arg(target.name, className(target.object));
        return false;
    }
    if (!target.property.write(target.object, typed)) {
        *problem = QStringLiteral("property \"%1\" of %2 refused the value").arg(target.name, className(target.object));
        return false;
    }
    return true;
}

KDStyleSheetArgumentProcessor::Outcome KDStyleSheetArgumentProcessor::invokePropertyKeyPathName(const QString &keyPath,
                                                                                               const QVariant &value,
                                                                                               QObject *element)
{
    Outcome outcome;
    if (!element)
        return outcome;
    Target target;
    if (!resolveKeyPath(element, keyPath, &target, &outcome.problem))
        return outcome;
    // From here on the name is known to exist, so every later problem concerns the value.
    outcome.found = true;
    QVariant converted;
    // A text's own conversion problem is dropped. A text that gives no value becomes none, and
    // convertToType then supplies its own reason, which is reported below. A list passes only for
    // structure targets (rectangles, sizes, points, insets, fonts); maps and any other lists are
    // refused.
    if (value.typeId() == QMetaType::QString) {
        QString ignored; // the caller reports conversion problems
        converted = m_converter.convertArgumentToObject(value.toString(), &ignored);
    } else if (value.typeId() == QMetaType::QVariantList && KDStyleSheetArgumentConverter::isStructureType(target.type)) {
        converted = value;
    } else {
        outcome.problem = QStringLiteral("a %1 does not fit property \"%2\" (%3)")
                              .arg(value.typeId() == QMetaType::QVariantMap ? QStringLiteral("map") : QStringLiteral("list"),
                                   target.name, QString::fromLatin1(target.type.name()));
        return outcome;
    }
    QVariant typed;
    QString reason;
    if (!m_converter.convertToType(converted, target.type, &typed, &reason)) {
        outcome.problem = QStringLiteral("value \"%1\" does not fit property \"%2\" of %3: %4")
                              .arg(value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("(list)"),
                                   target.name, className(target.object), reason);
        return outcome;
    }
    // applied is true only when write succeeded; any problem from write lands in the same Outcome.
    outcome.applied = write(target, typed, &outcome.problem);
    return outcome;
}

// methodCount includes inherited methods, so base-class methods are found too, in meta-object
// order. Requiring the Method type excludes signals and slots, and every public overload with the
// wanted name and parameter count is kept.
QList<QMetaMethod> KDStyleSheetArgumentProcessor::invokableMethods(const QObject *object, const QString &name, int argumentCount)
{
    QList<QMetaMethod> methods;
    const QByteArray wanted = name.toLatin1();
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Method && method.access() == QMetaMethod::Public && method.name() == wanted
            && method.parameterCount() == argumentCount)
            methods << method;
    }
    return methods;
}

// Same filter without the count. It separates a method called with the wrong number of arguments
// from a name that does not exist at all.
bool KDStyleSheetArgumentProcessor::hasInvokableNamed(const QObject *object, const QString &name)
{
    const QByteArray wanted = name.toLatin1();
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Method && method.access() == QMetaMethod::Public && method.name() == wanted)
            return true;
    }
    return false;
}

bool KDStyleSheetArgumentProcessor::invoke(QObject *element, const QList<QMetaMethod> &candidates,
                                           const QVariantList &arguments, QString *problem)
{
    // Candidates are tried in order, and the first one whose every argument converts is called.
    // The reported problem is the first conversion reason met, unless a fitting call then failed,
    // in which case that failure replaces it. Each candidate has exactly arguments.size()
    // parameters, which is at most kMaxArguments.
    QString firstReason;
    for (const QMetaMethod &method : candidates) {
        // typed holds this candidate's converted values. It must stay alive until invoke returns,
        // because the generic arguments point into it.
        std::array<QVariant, kMaxArguments> typed;
        bool fits = true;
        for (int i = 0; i < arguments.size(); ++i) {
            QString reason;
            if (!m_converter.convertToType(arguments[i], method.parameterMetaType(i), &typed[i], &reason)) {
                if (firstReason.isEmpty())
                    firstReason = QStringLiteral("argument %1 of %2: %3").arg(i + 1).arg(QString::fromLatin1(method.methodSignature()), reason);
                fits = false;
                break;
            }
        }
        if (!fits)
            continue;
        std::array<QGenericArgument, kMaxArguments> generic;
        for (int i = 0; i < arguments.size(); ++i) {
            const QMetaType type = method.parameterMetaType(i);
            // A QVariant parameter takes the variant itself; any other type the value inside it.
            const void *data = type.id() == QMetaType::QVariant ? static_cast<const void *>(&typed[i]) : typed[i].constData();
            generic[i] = QGenericArgument(type.name(), data);
        }
        if (method.invoke(element, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3], generic[4],
                          generic[5], generic[6], generic[7], generic[8], generic[9]))
            return true;
        firstReason = QStringLiteral("%1 could not be called").arg(QString::fromLatin1(method.methodSignature()));
    }
    *problem = firstReason;
    return false;
}

KDStyleSheetArgumentProcessor::Outcome KDStyleSheetArgumentProcessor::invokeSelectorNameWithArgument(const QString &key,
                                                                                                    const QVariant &value,
                                                                                                    QObject *element)
{
    Outcome outcome;
    if (!element)
        return outcome;
    // The key gains its trailing colon before the name is taken, and only methods with exactly one
    // parameter qualify.
    const QString selector = KDStyleSheetArgumentHelper::postProcessSelectorName(key);
    const QString name = KDStyleSheetArgumentHelper::methodNameOfSelector(selector);
    const QList<QMetaMethod> candidates = invokableMethods(element, name, 1);
    // When nothing takes one argument but the name exists with another count, found is set
    // together with a problem. When the name is unknown, found stays false and problem stays
    // empty.
    if (candidates.isEmpty()) {
        if (hasInvokableNamed(element, name)) {
            outcome.found = true;
            outcome.problem = QStringLiteral("method \"%1\" of %2 does not take 1 argument").arg(name, className(element));
        }
        return outcome;
    }
    outcome.found = true;
    QString ignored; // the caller reports conversion problems
    // The argument's own conversion problem is dropped; invoke reports a mismatch when the value
    // fits no candidate's parameter.
    const QVariant argument = argumentValue(value, &ignored);
    outcome.applied = invoke(element, candidates, QVariantList{argument}, &outcome.problem);
    return outcome;
}

QStringList KDStyleSheetArgumentProcessor::invokeSelectorNameWithArguments(const QString &selector, const QVariant &arguments,
                                                                           QObject *element)
{
    QStringList problems;
    if (!element)
        return problems;
    const QString name = KDStyleSheetArgumentHelper::methodNameOfSelector(selector);
    const int count = KDStyleSheetArgumentHelper::argumentCountOfSelector(selector);
    // Expects a list of calls, each a list of exactly count arguments: a two-keyword selector with
    // [[a, b], [c, d]] makes two calls of two arguments. A bad call is reported and skipped while
    // the others still run, so an empty result means every call was made.
    if (arguments.typeId() != QMetaType::QVariantList) {
        problems << QStringLiteral("method \"%1\" takes a list of argument lists").arg(selector);
        return problems;
    }
    if (count > kMaxArguments) {
        problems << QStringLiteral("method \"%1\" takes more than %2 arguments").arg(selector).arg(kMaxArguments);
        return problems;
    }
    const QList<QMetaMethod> candidates = invokableMethods(element, name, count);
    if (candidates.isEmpty()) {
        problems << QStringLiteral("%1 has no invokable method \"%2\" with %3 arguments (only Q_INVOKABLE methods are called)")
                        .arg(className(element), name)
                        .arg(count);
        return problems;
    }
    const QVariantList calls = arguments.toList();
    for (qsizetype c = 0; c < calls.size(); ++c) {
        if (calls[c].typeId() != QMetaType::QVariantList) {
            problems << QStringLiteral("call %1 of \"%2\" is not a list of arguments; skipped").arg(c + 1).arg(selector);
            continue;
        }
        const QVariantList items = calls[c].toList();
        if (items.size() != count) {
            problems << QStringLiteral("call %1 of \"%2\" has %3 arguments, not %4; skipped").arg(c + 1).arg(selector).arg(items.size()).arg(count);
            continue;
        }
        QVariantList values;
        for (const QVariant &item : items) {
            QString reason;
            values << argumentValue(item, &reason);
            // A conversion problem is reported, but the call is still attempted with whatever
            // value came back.
            if (!reason.isEmpty())
                problems << QStringLiteral("call %1 of \"%2\": %3").arg(c + 1).arg(selector, reason);
        }
        QString reason;
        if (!invoke(element, candidates, values, &reason))
            problems << QStringLiteral("call %1 of \"%2\" not made: %3").arg(c + 1).arg(selector, reason);
    }
    return problems;
}
