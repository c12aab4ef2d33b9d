/*
 * Resolves a sidebar colour at each call, choosing by whether the given palette is dark; nothing
 * is cached, so callers ask again when they paint.
 */
#include "widgets/SidebarColors.h"

#include "widgets/CardParts.h"
#include "widgets/NamedColors.h"

namespace doduvadiv::app {

QColor SidebarColors::dynamic(quint32 dark, const QColor &light, const QPalette &palette) {
    // 0x7E8290 splits into red 126, green 130 and blue 144.
    if (NamedColors::isDark(palette))
        return QColor((dark >> 16) & 0xFF, (dark >> 8) & 0xFF, dark & 0xFF);
    return light;
}

using CardParts::withAlpha;

QColor SidebarColors::color(SidebarColor name, const QPalette &palette) {
    switch (name) {
    case SidebarColor::Icon:
        return dynamic(0x7E8290, NamedColors::color(NamedColor::SecondaryLabel, palette), palette);
    case SidebarColor::Label:
        return dynamic(0xA4A7B2, withAlpha(NamedColors::color(NamedColor::Label, palette), 0.8), palette);
    case SidebarColor::Hover:
        // In a light palette, black at an alpha of 12.75, rounded to 13, darkens whatever lies
        // under it.
        return dynamic(0x1C1E24, QColor(0, 0, 0, qRound(0.05 * 255)), palette);
    case SidebarColor::Selected:
        return dynamic(0x24262D, QColor(0, 0, 0, qRound(0.08 * 255)), palette);
    case SidebarColor::Line:
        return dynamic(0x282A33, QColor(0, 0, 0, qRound(0.1 * 255)), palette);
    }
    return {};
}

} // namespace doduvadiv::app
