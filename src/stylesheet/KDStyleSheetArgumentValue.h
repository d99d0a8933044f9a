#pragma once
// The parts of a style value written in function form, "name(argument)": the whole matched text, the
// name before the parentheses and the text inside them. A plain value type.
#include <QString>

struct KDStyleSheetArgumentValue {
    QString fullArgumentString;
    QString methodName;
    QString methodArgument;
};
