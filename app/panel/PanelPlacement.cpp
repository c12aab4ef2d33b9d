/*
 * Works out corners and frames for the panel and the pill with plain rectangle arithmetic, keeping
 * no state. First placements start at the top right and pass through clearOfTray. The other
 * functions take a frame that already exists and resize it, find its screen or tell that it lies
 * on none.
 */
#include "panel/PanelPlacement.h"

namespace doduvadiv::app::PanelPlacement {

namespace {
// QRect::right() is one short of the right edge; placements use the edge itself.
int rightEdge(const QRect &r) { return r.x() + r.width(); }

QPoint clearOfTray(QPoint origin, const QSize &size, const QRect &available, const std::optional<QRect> &tray) {
    if (!tray || !QRect(origin, size).intersects(*tray) || tray->center().y() > available.center().y())
        return origin;
    // Only y moves. With a tray 24 pixels high at the top of a screen that starts at 0, y goes
    // from 16 to 24 + 16 = 40.
    origin.setY(tray->y() + tray->height() + inset);
    return origin;
}
} // namespace

QPoint panelOrigin(const QSize &panel, const QRect &available, const std::optional<QRect> &tray) {
    return clearOfTray({rightEdge(available) - panel.width() - inset, available.y() + inset}, panel, available, tray);
}

QPoint pillOrigin(PillStyle style, const QRect &available, const std::optional<QRect> &tray) {
    const QSize size = PillStyles::size(style);
    const int right = style == PillStyle::Edge ? 0 : inset;
    return clearOfTray({rightEdge(available) - size.width() - right, available.y() + inset}, size, available, tray);
}

QRect restyled(const QRect &frame, PillStyle style, const std::optional<QRect> &screen) {
    const QSize size = PillStyles::size(style);
    int x = frame.x();
    if (style == PillStyle::Edge && screen)
        x = rightEdge(*screen) - size.width();
    return {QPoint(x, frame.y()), size};
}

bool offScreen(const QRect &frame, const QList<QRect> &available) {
    for (const QRect &area : available)
        if (area.intersects(frame))
            return false;
    return true;
}

std::optional<QRect> screenOf(const QRect &frame, const QList<QRect> &available) {
    std::optional<QRect> best;
    qint64 bestArea = 0;
    for (const QRect &area : available) {
        const QRect common = area.intersected(frame);
        // 64-bit, so the product can't overflow an int. Rectangles that don't meet share an area
        // of 0, which can't beat bestArea, and on a tie the earlier screen stays.
        const qint64 size = qint64(common.width()) * common.height();
        if (size > bestArea) {
            bestArea = size;
            best = area;
        }
    }
    return best;
}

} // namespace doduvadiv::app::PanelPlacement
