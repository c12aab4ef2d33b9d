/*
 * Picks fixed colours by whether the given palette is dark, and takes green and orange from
 * NamedColors; nothing is cached, so a caller that keeps a result must ask again after the palette
 * changes.
 */
#include "screens/accounts/AccountColors.h"

#include "widgets/NamedColors.h"

namespace doduvadiv::app {

QColor AccountColors::background(const QPalette &palette) {
    return NamedColors::isDark(palette) ? QColor(0x1B, 0x1C, 0x21) : QColor(0xFF, 0xFF, 0xFF);
}

QColor AccountColors::surface(const QPalette &palette) {
    return NamedColors::isDark(palette) ? QColor(0x25, 0x26, 0x2D) : QColor(0xF6, 0xF6, 0xF8);
}

QColor AccountColors::border(const QPalette &palette) {
    return NamedColors::isDark(palette) ? QColor(0x36, 0x38, 0x41) : QColor(0xE2, 0xE2, 0xE8);
}

QColor AccountColors::status(CustomerCalls::Company::Status status, const QPalette &palette) {
    using Status = CustomerCalls::Company::Status;
    switch (status) {
    case Status::Active:
        return NamedColors::color(NamedColor::Green, palette);
    case Status::Cooling:
        return NamedColors::color(NamedColor::Orange, palette);
    case Status::Dormant:
        break;
    }
    return NamedColors::isDark(palette) ? QColor(0x98, 0x98, 0x9D) : QColor(0x8E, 0x8E, 0x93);
}

QColor AccountColors::faded(QColor color, qreal opacity) {
    // Scales the alpha the colour already has, not replaces it: a colour at 0.5 faded by 0.5 ends
    // at 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace doduvadiv::app
