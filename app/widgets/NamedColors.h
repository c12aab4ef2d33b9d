#pragma once

#include <QColor>
#include <QPalette>

namespace doduvadiv::app {

// The semantic colours of the interface, light or dark after the lightness of
// the palette's window colour. Resolve them when painting, not once.
// Main thread.
enum class NamedColor { Label, SecondaryLabel, TertiaryLabel, QuaternaryLabel, Link, Accent, Orange, Indigo, Blue, Green, Red,
                        Purple, Pink, Teal, Mint, Cyan, Brown,
                        Yellow, Gray };

class NamedColors {
public:
    static bool isDark(const QPalette &palette);
    static QColor color(NamedColor name, const QPalette &palette);
    // With the application's palette.
    static QColor color(NamedColor name);
};

} // namespace doduvadiv::app
