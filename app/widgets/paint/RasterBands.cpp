#include "widgets/paint/RasterBands.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace doduvadiv::app::RasterBands {

void paint(QPainter &p, const QRect &area, const std::function<void()> &draw, int spansPerRow) {
    // Rows of the device, not of the widget.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int band = std::max(1, int(bandRowsFor(std::max(1, spansPerRow)) / ratio));
    p.save();
    const bool clipped = p.hasClipping();
    const QRegion before = p.clipRegion();
    for (int top = area.top(); top <= area.bottom(); top += band) {
        const QRect piece(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top));
        if (clipped)
            p.setClipRegion(before.intersected(piece));
        else
            p.setClipRect(piece);
        draw();
    }
    p.restore();
}

} // namespace doduvadiv::app::RasterBands
