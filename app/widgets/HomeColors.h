#pragma once

#include <QColor>
#include <QPalette>

namespace doduvadiv::app {

// The home palette shared by the home pages and the sidebar: a fixed colour
// in the dark appearance, a light one otherwise. Resolve when painting.
// Main thread.
enum class HomeColor { Recessed, Accent, Text, Strong, Muted };

class HomeColors {
public:
    static QColor color(HomeColor name, const QPalette &palette);
};

} // namespace doduvadiv::app
