#pragma once
// A style sheet with the two colours every application's sheet defines: "$mainColor" and
// "$mainTintColor". The global sheet is one of these until the application sets its own.
// Same threading as KDStyleSheet.
#include "stylesheet/KDStyleSheet.h"

#include <QColor>

class KDDefaultStyleSheet : public KDStyleSheet {
public:
    using KDStyleSheet::KDStyleSheet;

    // The variable's colour; an invalid colour when the sheet has none.
    QColor getMainColor();
    QColor getMainTintColor();
};
