/*
 * Turns a home colour role and a palette into a concrete colour. Each call first judges the
 * palette dark or light, then picks a fixed dark value or a light one from the palette,
 * NamedColors or a literal. Nothing is cached, so a new appearance shows once the caller asks
 * again.
 */
#include "widgets/HomeColors.h"

#include "widgets/NamedColors.h"

namespace doduvadiv::app {

QColor HomeColors::color(HomeColor name, const QPalette &palette) {
    const bool dark = NamedColors::isDark(palette);
    // Translucent, so light lines darken whatever lies beneath: 0.08 over white gives about 235
    // per channel.
    auto black = [](float alpha) {
        QColor c(0, 0, 0);
        c.setAlphaF(alpha);
        return c;
    };
    switch (name) {
    case HomeColor::Background:
        return dark ? QColor(24, 25, 29) : palette.color(QPalette::Window);
    case HomeColor::Surface:
        return dark ? QColor(32, 34, 40) : palette.color(QPalette::Base);
    case HomeColor::Hairline:
        return dark ? QColor(38, 40, 48) : black(0.08f);
    case HomeColor::Border:
        return dark ? QColor(46, 48, 58) : black(0.12f);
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
