#pragma once
// Fonts of the screen layer, sized in points like the phone's (a size of 17 is 17 points high on the
// 320-point screen). The system font is DejaVu Sans. Fonts shipped in the bundle's "fonts" folder are
// registered at start-up under the names listed in "fonts/Fonts.json" ({"<name>": "<file>"}), so a
// screen asks for the name the design uses: `Font::named("ChaletComprime-CologneSixty", 20)`.
// Main thread only (QFontDatabase).
#include <QFont>
#include <QString>

class Font {
public:
    static QFont systemFont(qreal size);
    static QFont boldSystemFont(qreal size);
    // A font by its design name: a bundle font registered under that name, else the installed family
    // of that name, else the system font (with a developer warning once per name).
    static QFont named(const QString &name, qreal size);
    // The size of a font in points, as these functions set it (what "the label's font size" means).
    static qreal size(const QFont &font);

    // Registers the bundle's fonts (idempotent; the Window does it). Answers the names registered.
    static QStringList registerBundleFonts();
    // The family that a registered design name maps to ("" when not registered).
    static QString familyForName(const QString &name);
};
