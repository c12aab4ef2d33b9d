#include "widgets/paint/RasterBands.h"

#include <QImage>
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

void paintInto(QImage &target, const std::function<void(QPainter &)> &draw, int spansPerRow,
               QList<std::pair<int, int>> rows) {
    // Rows on either side of a band that a picture of its own draws too: what
    // a drawing does at a picture's edge stays out of the rows kept.
    constexpr int margin = 2;
    const int band = std::max(1, bandRowsFor(std::max(1, spansPerRow)) - 2 * margin);
    const qreal ratio = target.devicePixelRatio();
    const qsizetype rowBytes = target.bytesPerLine();
    if (rows.isEmpty())
        rows = {{0, target.height()}};
    // Ranges that meet are drawn as one: a row drawn twice would blend twice.
    std::sort(rows.begin(), rows.end());
    QList<std::pair<int, int>> merged;
    for (auto [first, end] : std::as_const(rows)) {
        first = std::max(0, first);
        end = std::min(target.height(), end);
        if (first >= end)
            continue;
        if (!merged.isEmpty() && first <= merged.last().second)
            merged.last().second = std::max(merged.last().second, end);
        else
            merged.append({first, end});
    }
    for (const auto &[first, end] : std::as_const(merged))
        for (int top = first; top < end; top += band) {
            const int bottom = std::min(top + band, end);
            const int from = std::max(0, top - margin);
            const int to = std::min(target.height(), bottom + margin);
            QImage piece = target.copy(0, from, target.width(), to - from);
            piece.setDevicePixelRatio(ratio);
            QPainter p(&piece);
            p.translate(0, -from / ratio);
            draw(p);
            p.end();
            for (int y = top; y < bottom; ++y)
                std::copy_n(piece.constScanLine(y - from), rowBytes, target.scanLine(y));
        }
}

} // namespace doduvadiv::app::RasterBands
