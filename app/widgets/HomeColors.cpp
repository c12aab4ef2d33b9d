#include "widgets/HomeColors.h"

#include "widgets/NamedColors.h"

namespace doduvadiv::app {

QColor HomeColors::color(HomeColor name, const QPalette &palette) {
    const bool dark = NamedColors::isDark(palette);
    switch (name) {
    case HomeColor::Recessed:
        return dark ? QColor(0x14, 0x15, 0x19) : QColor(0xF4, 0xF4, 0xF6);
    case HomeColor::Accent:
        return dark ? QColor(0xA9, 0x9B, 0xFF) : QColor(0x6E, 0x5B, 0xE0);
    case HomeColor::Text:
        return dark ? QColor(0xD4, 0xD6, 0xDF) : NamedColors::color(NamedColor::Label, palette);
    case HomeColor::Strong:
        return dark ? QColor(0xF0, 0xF0, 0xF3) : NamedColors::color(NamedColor::Label, palette);
    case HomeColor::Muted:
        return dark ? QColor(0x8A, 0x8F, 0x9E) : NamedColors::color(NamedColor::SecondaryLabel, palette);
    }
    return {};
}

} // namespace doduvadiv::app
