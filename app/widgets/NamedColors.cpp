/*
 * Maps each semantic colour name to a fixed value, chosen by whether the given palette is light or
 * dark. Nothing is cached, so a caller that asks again after a palette change gets the new value.
 */
#include "widgets/NamedColors.h"

#include <QGuiApplication>

namespace doduvadiv::app {

// Lightness runs from 0 to 255 and the cut is at the middle: a window colour of 127 counts as
// dark, one of 128 as light.
bool NamedColors::isDark(const QPalette &palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor NamedColors::color(NamedColor name, const QPalette &palette) {
    const bool dark = isDark(palette);
    // The label colours are this ink made see-through, so they blend with whatever lies below
    // them. The secondary label is white at 55 % on a dark palette and black at 50 % on a light
    // one.
    const QColor ink = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    auto withAlpha = [](QColor c, qreal alpha) {
        c.setAlphaF(float(alpha));
        return c;
    };
    switch (name) {
    case NamedColor::Label: return withAlpha(ink, 0.85);
    case NamedColor::SecondaryLabel: return withAlpha(ink, dark ? 0.55 : 0.5);
    case NamedColor::TertiaryLabel: return withAlpha(ink, dark ? 0.25 : 0.26);
    case NamedColor::QuaternaryLabel: return withAlpha(ink, dark ? 0.1 : 0.1);
    case NamedColor::Link: return dark ? QColor(65, 156, 255) : QColor(9, 79, 209);
    // Accent has the same two values as Blue below; a change to one does not reach the other.
    case NamedColor::Accent: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case NamedColor::Orange: return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case NamedColor::Indigo: return dark ? QColor(94, 92, 230) : QColor(88, 86, 214);
    case NamedColor::Blue: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case NamedColor::Green: return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case NamedColor::Red: return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case NamedColor::Purple: return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case NamedColor::Pink: return dark ? QColor(255, 55, 95) : QColor(255, 45, 85);
    case NamedColor::Teal: return dark ? QColor(64, 200, 224) : QColor(48, 176, 199);
    case NamedColor::Mint: return dark ? QColor(99, 230, 226) : QColor(0, 199, 190);
    case NamedColor::Cyan: return dark ? QColor(100, 210, 255) : QColor(50, 173, 230);
    case NamedColor::Brown: return dark ? QColor(172, 142, 104) : QColor(162, 132, 94);
    case NamedColor::Yellow: return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case NamedColor::Gray: return dark ? QColor(152, 152, 157) : QColor(142, 142, 147);
    }
    // Reached only by a value that is no enumerator. The switch has no default, so compilers can
    // warn when a new name lacks its case.
    return ink;
}

// Ignores a palette set on a single widget; code that paints one should pass that widget's
// palette.
QColor NamedColors::color(NamedColor name) { return color(name, QGuiApplication::palette()); }

} // namespace doduvadiv::app
