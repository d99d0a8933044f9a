#pragma once
// The application's style sheet: the launch loads the sheet "heartrate" into one of these and makes
// it the global sheet. The class methods hand out the navigation-bar button images that the global
// sheet defines as variables, as screen-layer images with their cap insets (a null image when the
// sheet lacks the variable or its image), and the palette's colours and fonts for what screens draw
// or size in code. Main thread only, like every sheet read.
#include "platform/ui/Image.h"
#include "stylesheet/KDDefaultStyleSheet.h"

class HeartrateStyleSheet : public KDDefaultStyleSheet {
public:
    static const QString kSheetName; // "heartrate"

    using KDDefaultStyleSheet::KDDefaultStyleSheet;

    static Image navBarButtonImageRed();        // "$navBarButtonImageRed"
    static Image navBarButtonImageRedPressed(); // "$navBarButtonImageRedPressed"
    static Image navBarButtonImageBlack();      // "$navBarButtonImageBlack"
    static Image navBarBackButtonImageBlack();  // "$navBarBackButtonImageBlack"

    // The global sheet's variable `name` as an image; null when there is none.
    static Image imageForVariableName(const QString &name);
    // The global sheet's variable `name` as a colour; an invalid colour when there is none.
    static QColor colorForVariableName(const QString &name);
    // The font that the global sheet's variable `name` names, `size` points high (as Font::named
    // finds it); the system font when the sheet has no such variable. The value grammar knows no
    // font names, so the variable's text is taken as it is written.
    static QFont fontForVariableName(const QString &name, qreal size);
};
