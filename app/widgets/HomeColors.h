#pragma once

#include <QColor>
#include <QPalette>

namespace doduvadiv::app {

// The home palette shared by the home pages and the sidebar: a fixed colour
// in the dark appearance (Window lightness below one half), a light one
// otherwise. Resolve when painting.
// Main thread.
enum class HomeColor { Background, Surface, Hairline, Border, Muted, Accent, Recessed, Strong, Text };

class HomeColors {
public:
    static QColor color(HomeColor name, const QPalette &palette);
};

} // namespace doduvadiv::app
