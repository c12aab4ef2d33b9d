#pragma once

#include "widgets/ChipFlow.h"

#include <QList>
#include <optional>

namespace doduvadiv::app {

// Places its items left to right at their ideal sizes and wraps into further
// rows when the width runs out; the first item of a row is always placed,
// whatever its width. Items are never shrunk. `spacing` is both the gap between
// items and between rows. Unlike the chip flow it asks, unoffered, for one
// row as long as its items. Main thread.
class FlowLayout : public ChipFlow {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6) : ChipFlow(parent, spacing) {}

    // The size the items need at `width` (no width: one row).
    static QSize measure(const QList<QSize> &sizes, std::optional<int> width, int spacing);
    // Each item's frame inside `bounds`.
    static QList<QRect> place(const QList<QSize> &sizes, const QRect &bounds, int spacing);

    QSize sizeHint() const override;
};

} // namespace doduvadiv::app
