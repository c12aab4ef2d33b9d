#pragma once

#include "panel/PillStyle.h"

#include <QList>
#include <QRect>
#include <optional>

namespace doduvadiv::app {

// Where the panel and the pill go, in Qt's screen coordinates (origin top
// left, y down), from the screens' available geometries. Pure functions.
namespace PanelPlacement {

inline constexpr int inset = 16;

// The panel 16 px in from the top-right corner of the available area. A tray
// icon in the upper half of that area (a top bar that reserves no room: the
// available area then reaches over it) is never covered: the panel starts
// 16 px below it instead.
QPoint panelOrigin(const QSize &panel, const QRect &available, const std::optional<QRect> &tray = std::nullopt);
// The pill 16 px in from the top right; the edge tab flush against the right
// edge; below the tray icon as the panel is.
QPoint pillOrigin(PillStyle style, const QRect &available, const std::optional<QRect> &tray = std::nullopt);
// The pill's frame after a change of style: top and left edges kept; the edge
// tab flush right on the screen it is on (when it is on one).
QRect restyled(const QRect &frame, PillStyle style, const std::optional<QRect> &screen);
// Whether a frame meets no screen's available area (then it is placed again).
bool offScreen(const QRect &frame, const QList<QRect> &available);
// The available area the frame lies on most, if any.
std::optional<QRect> screenOf(const QRect &frame, const QList<QRect> &available);

} // namespace PanelPlacement

} // namespace doduvadiv::app
