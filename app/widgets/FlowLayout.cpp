/*
 * Turns the line breaking of ChipFlow into a size: the widest line gives the width, and
 * ChipFlow::height() the height. The size hint is measured without a width, so it is that of a
 * single row.
 */
#include "widgets/FlowLayout.h"

#include <QWidget>
#include <limits>

namespace doduvadiv::app {

QSize FlowLayout::measure(const QList<QSize> &sizes, std::optional<int> width, int spacing) {
    // No width: one line, however long.
    const std::vector<ChipFlow::Line> lines =
        ChipFlow::arrange(sizes, width ? qint64(*width) : std::numeric_limits<qint64>::max() / 2, spacing);
    // Stays 0 when there are no lines.
    qint64 widest = 0;
    for (const ChipFlow::Line &line : lines)
        widest = std::max(widest, line.width);
    return QSize(int(widest), int(ChipFlow::height(lines, spacing)));
}

QList<QRect> FlowLayout::place(const QList<QSize> &sizes, const QRect &bounds, int spacing) {
    return ChipFlow::place(sizes, bounds, spacing);
}

QSize FlowLayout::sizeHint() const { return measure(sizes(), std::nullopt, spacing()); }

} // namespace doduvadiv::app
