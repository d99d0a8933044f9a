#pragma once
// Turns style-sheet texts into values, and values into the Qt types that properties and method
// parameters take.
//
// The value grammar, first rule that applies wins:
//   "pattern(<name>.png)"   a brush tiling that image (QBrush); other function forms fall through
//   "nil"                   none (clears an object property)
//   "$name"                 the variable's text, converted by these same rules
//   "...png"                an image of the bundle (QImage), see `getImageForPath`
//   "0x..."                 a colour (QColor), see KDStyleSheetArgumentHelper::colorFromString
//   an enumeration name     its int value
//   t f y n true false yes no (any case)   a bool
//   a decimal number ("." point, "," grouping)   an int, qlonglong or double (with a point)
// Anything else is no value: none, with the reason given to the caller.
//
// Images fit QImage, QPixmap, QIcon and the screen layer's Image (which keeps the cap insets).
// Lists of texts fit structure types by the target's type: 4 numbers make a rectangle (x, y, width,
// height) or edge insets (top, left, bottom, right: QMargins/QMarginsF); 2 numbers a size (width,
// height) or a point (x, y); [family, size, traits...] a font (family "system" for the application's
// font; size in pixels; traits "bold", "italic", "light", "medium").
//
// Owned by a KDStyleSheetArgumentProcessor, which it reads for the enumeration and variable tables.
// Caches converted variables and images for the life of the loaded sheet. Main thread only.
#include "stylesheet/KDStyleSheetArgumentValue.h"

#include <QHash>
#include <QImage>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class KDStyleSheetArgumentProcessor;

class KDStyleSheetArgumentConverter {
public:
    // Coordinates and lengths of integer geometry beyond this many points do not fit.
    static constexpr double kMaxCoordinate = 16777215.0;
    // Variables that refer to variables, at most this deep.
    static constexpr int kMaxVariableDepth = 64;

    explicit KDStyleSheetArgumentConverter(KDStyleSheetArgumentProcessor *processor);

    KDStyleSheetArgumentProcessor *processor() const { return m_processor; }

    // The value grammar above. None either for "nil" (problem left empty) or for a text that gives
    // no value (problem says why).
    QVariant convertArgumentToObject(const QString &text, QString *problem = nullptr);

    // The image rule: "[(caps)]name[.png]". Caps "(left top)" make a stretchable image, "(top left
    // bottom right)" a resizable one (insets carried by the image, KDStyleSheetArgumentHelper). On a
    // phone screen taller than 480 points the "-568h@2x" variant is used when the bundle has it.
    // A null image (and a problem) when no image loads.
    QImage getImageForPath(const QString &text, QString *problem = nullptr);

    // The function form "name(argument)" of a text, if it has one.
    std::optional<KDStyleSheetArgumentValue> checkArgumentForFunctions(const QString &text) const;
    // The value of a function form: a pattern brush for "pattern(<image>.png)", none otherwise.
    QVariant applyMethodForArgumentValue(const KDStyleSheetArgumentValue &value, QString *problem = nullptr);

    // Fits `value` (a converted value, none, or a raw list or map of texts) to `type`. False, with
    // the reason, when it does not fit: no text ever fits a number's place, none fits only object
    // types (clearing them), numbers and bools fit each other's types within range.
    bool convertToType(const QVariant &value, QMetaType type, QVariant *result, QString *problem = nullptr);
    // Rectangles, sizes, points, insets and fonts: the types that take a list.
    static bool isStructureType(QMetaType type);

    // Variables converted so far (only those that gave a value), by name.
    const QHash<QString, QVariant> &convertedVariables() const { return m_variableCache; }

private:
    QVariant convert(const QString &text, QString *problem);
    QVariant variableValue(const QString &name, QString *problem);
    std::optional<double> numberItem(const QVariant &item, QString *problem);
    bool listToStructure(const QVariantList &list, QMetaType type, QVariant *result, QString *problem);

    KDStyleSheetArgumentProcessor *m_processor;
    QHash<QString, QVariant> m_variableCache;
    QStringList m_resolving; // variables being resolved, outermost first
    struct CachedImage {
        QImage image;
        QString problem;
    };
    QHash<QString, CachedImage> m_imageCache;
};
