#pragma once

#include <QRect>
#include <QString>
#include <QSize>
#include <optional>
#include <vector>

namespace doduvadiv::app {

// Where the demo puts its windows, so every screenshot and recording shows
// them at the same size and place: panels in the top right corner, the other
// windows at one size in the middle. Qt's coordinates (origin top left, y
// down), in device-independent pixels. Main thread for apply().
namespace WindowArrangement {

struct Screen {
    QRect available;
    qreal devicePixelRatio = 1;
};

struct Window {
    QRect frame;
    bool visible = true;
    bool panel = false; // a floating tool window (the hint panel, the pill)
};

// "demoWindowSize" as "<width>x<height>": exactly two numbers, else 1120 × 720.
QSize windowSize(const QString &setting);
// The new frame of each window, in order; none for one left where it is, and
// none for all without a screen. The screen is the one with the highest pixel
// ratio, the first of equals.
std::vector<std::optional<QRect>> arrange(const std::vector<Screen> &screens, const std::vector<Window> &windows,
                                          const QString &setting);
// Arranges the application's top-level windows on its screens.
void apply();

} // namespace WindowArrangement

} // namespace doduvadiv::app
