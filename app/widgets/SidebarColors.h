#pragma once

#include <QColor>
#include <QPalette>

namespace doduvadiv::app {

// The sidebar's colours (also the space switcher's): a fixed sRGB value in
// the dark appearance, a light one otherwise, resolved from the palette when
// painting. Main thread.
enum class SidebarColor { Icon, Label, Hover, Selected, Line };

class SidebarColors {
public:
    // `dark` as 0xRRGGBB, used when the palette is dark; otherwise `light`.
    static QColor dynamic(quint32 dark, const QColor &light, const QPalette &palette);
    static QColor color(SidebarColor name, const QPalette &palette);
};

} // namespace doduvadiv::app
