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

// The panel 16 px in from the top-right corner of the available area.
QPoint panelOrigin(const QSize &panel, const QRect &available);
// The pill 16 px in from the top right; the edge tab flush against the right edge.
QPoint pillOrigin(PillStyle style, const QRect &available);
// The pill's frame after a change of style: top and left edges kept; the edge
// tab flush right on the screen it is on (when it is on one).
QRect restyled(const QRect &frame, PillStyle style, const std::optional<QRect> &screen);
// Whether a frame meets no screen's available area (then it is placed again).
bool offScreen(const QRect &frame, const QList<QRect> &available);
// The available area the frame lies on most, if any.
std::optional<QRect> screenOf(const QRect &frame, const QList<QRect> &available);

} // namespace PanelPlacement

} // namespace doduvadiv::app
