#pragma once

#include <QList>
#include <QRect>

#include <functional>
#include <utility>

class QImage;
class QPainter;

namespace doduvadiv::app {

// Qt 6.4's raster engine hands a fill of 96 spans or more to its thread pool
// and waits for it: a tall antialiased shape, gradient or line costs a few
// wake-ups of that pool each time it is painted. The one rule for what stays
// below that, and for drawing a tall shape in bands that do. Main thread.
namespace RasterBands {

// Spans from which a fill goes to the pool.
constexpr int poolSpans = 96;
// An antialiased edge on each side makes up to three spans a device row, and
// twice that in the rows of rounded corners, which a band must leave room for.
constexpr int edgeSpansPerRow = 6;
// A copied picture is one span a device row, clipped to a band.
constexpr int pictureSpansPerRow = 1;
// So is a line or rectangle filled without antialiasing.
constexpr int plainSpansPerRow = 1;
// The round end of a capsule: its nearly flat top and bottom rows cross many
// pixels of differing cover, up to 15 spans a device row (counted).
constexpr int roundEndSpansPerRow = 16;
// Device rows of a band of `spansPerRow` spans a row: short of the pool's threshold.
constexpr int bandRowsFor(int spansPerRow) { return (poolSpans - 1) / spansPerRow; }
// Those of an antialiased shape, round corners and all.
constexpr int bandRows = bandRowsFor(edgeSpansPerRow);
static_assert(bandRows * edgeSpansPerRow < poolSpans);

// Whether a fill `deviceRows` rows of the device tall, `spansPerRow` spans a
// row, goes to the pool.
constexpr bool fillsOnPool(qreal deviceRows, int spansPerRow = 1) {
    return deviceRows * spansPerRow >= poolSpans;
}

// Draws `draw` clipped to one band of `area` at a time, each short enough to
// be filled on this thread at `spansPerRow` spans a device row. The pixels
// are those of drawing it whole.
void paint(QPainter &p, const QRect &area, const std::function<void()> &draw, int spansPerRow = edgeSpansPerRow);

// Draws `draw` (a painter in `target`'s own coordinates, no render hints)
// into `target` a band at a time, each on a picture of its own a few rows
// taller than the band, whose band rows are copied back. Nothing is clipped:
// for drawings that set a clip of their own or end their lines where a clip
// cuts them (a style's). The pixels are those of drawing it whole.
// Given `rows` (device rows, each from its first to one past its last), only
// the bands over those are drawn and the rest of `target` is left as it is:
// for a drawing known to touch nothing outside them.
void paintInto(QImage &target, const std::function<void(QPainter &)> &draw, int spansPerRow = edgeSpansPerRow,
               QList<std::pair<int, int>> rows = {});

} // namespace RasterBands

} // namespace doduvadiv::app
