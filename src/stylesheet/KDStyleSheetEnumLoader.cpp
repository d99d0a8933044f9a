/*
 * Builds the table of enumeration names a style sheet may spell out, mapped to their integer
 * values. Each call returns a fresh QHash from a fixed initializer list. The two text-alignment
 * families share values: NSTextAlignmentLeft and UITextAlignmentLeft both map to 0. So a lookup
 * gives the same number whichever prefix a sheet uses.
 */
#include "stylesheet/KDStyleSheetEnumLoader.h"

// No key repeats, so no entry overwrites another. Values do repeat across families (both content
// "Center" names are 0), so the table cannot be turned around to find a name from a value.
QHash<QString, int> KDStyleSheetEnumLoader::loadSupportedEnums()
{
    // Control states are bit masks of 32 bits; the two high masks keep their bit pattern in an int.
    return {
        {QStringLiteral("NSTextAlignmentLeft"), 0},
        {QStringLiteral("NSTextAlignmentCenter"), 1},
        {QStringLiteral("NSTextAlignmentRight"), 2},
        {QStringLiteral("NSTextAlignmentJustified"), 3},
        {QStringLiteral("NSTextAlignmentNatural"), 4},
        {QStringLiteral("UITextAlignmentLeft"), 0},
        {QStringLiteral("UITextAlignmentCenter"), 1},
        {QStringLiteral("UITextAlignmentRight"), 2},
        {QStringLiteral("UIBarMetricsDefault"), 0},
        {QStringLiteral("UIBarMetricsLandscapePhone"), 1},
        {QStringLiteral("UIControlStateNormal"), 0},
        {QStringLiteral("UIControlStateHighlighted"), 1},
        {QStringLiteral("UIControlStateDisabled"), 2},
        {QStringLiteral("UIControlStateSelected"), 4},
        {QStringLiteral("UIControlStateApplication"), 0xFF0000},
        {QStringLiteral("UIControlStateReserved"), static_cast<int>(0xFF000000u)},
        {QStringLiteral("UIControlContentVerticalAlignmentCenter"), 0},
        {QStringLiteral("UIControlContentVerticalAlignmentTop"), 1},
        {QStringLiteral("UIControlContentVerticalAlignmentBottom"), 2},
        {QStringLiteral("UIControlContentVerticalAlignmentFill"), 3},
        {QStringLiteral("UIControlContentHorizontalAlignmentCenter"), 0},
        {QStringLiteral("UIControlContentHorizontalAlignmentLeft"), 1},
        {QStringLiteral("UIControlContentHorizontalAlignmentRight"), 2},
        {QStringLiteral("UIControlContentHorizontalAlignmentFill"), 3},
    };
}
