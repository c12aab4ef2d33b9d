/*
 * Lays items out in two columns or one stack, with the arithmetic in Geometry and the item
 * handling in the QLayout part. heightForWidth() and setGeometry() both hand itemHeight() to
 * Geometry, so the height asked for agrees with the height placed. The layout owns its items until
 * takeAt() gives them up.
 */
#include "widgets/SplitColumns.h"

#include <QWidget>
#include <cmath>

namespace doduvadiv::app {

std::pair<int, int> SplitColumns::Geometry::columns(int width) const {
    // With the defaults, a width of 1000 leaves 968 to share: 600.16 rounds to 600 and the second
    // column gets 368. Taking the remainder makes both columns and the gap add up to the full
    // width.
    const int first = int(std::round(ratio * double(width - spacing))); // std::round: halves away from zero
    return {first, width - spacing - first};
}

int SplitColumns::Geometry::height(int width, int count, const HeightFor &heightFor) const {
    if (width < 0)
        width = minWidth;
    if (twoColumns(width)) {
        const auto [first, second] = columns(width);
        int h = 0;
        for (int i = 0; i < std::min(count, 2); ++i)
            h = std::max(h, heightFor(i, i == 0 ? first : second));
        return h;
    }
    int h = 0;
    for (int i = 0; i < count; ++i)
        h += heightFor(i, width);
    // Three items of 100 give 300 + 2 × 28 = 356; the max keeps an empty layout at 0 instead of
    // -28.
    return h + stackedSpacing * std::max(0, count - 1);
}

std::vector<QRect> SplitColumns::Geometry::place(const QRect &bounds, int count, const HeightFor &heightFor) const {
    std::vector<QRect> out;
    const int width = bounds.width();
    if (twoColumns(width)) {
        const auto [first, second] = columns(width);
        if (count > 0)
            out.emplace_back(bounds.left(), bounds.top(), first, heightFor(0, first));
        if (count > 1)
            out.emplace_back(bounds.left() + first + spacing, bounds.top(), second, heightFor(1, second));
        return out;
    }
    int y = bounds.top();
    for (int i = 0; i < count; ++i) {
        const int h = heightFor(i, width);
        out.emplace_back(bounds.left(), y, width, h);
        y += h + stackedSpacing;
    }
    return out;
}

SplitColumns::SplitColumns(Geometry geometry, QWidget *parent) : QLayout(parent), m_geometry(geometry) {
    setContentsMargins(0, 0, 0, 0);
}

SplitColumns::~SplitColumns() {
    // Deletes the layout items only; the widgets they wrap belong to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void SplitColumns::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *SplitColumns::itemAt(int index) const { return index >= 0 && index < m_items.size() ? m_items[index] : nullptr; }

QLayoutItem *SplitColumns::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int SplitColumns::itemHeight(int index, int width) const {
    QLayoutItem *item = m_items[index];
    if (item->isEmpty())
        return 0;
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

int SplitColumns::heightForWidth(int width) const {
    return m_geometry.height(width, count(), [this](int i, int w) { return itemHeight(i, w); });
}

QSize SplitColumns::sizeHint() const { return {m_geometry.minWidth, heightForWidth(m_geometry.minWidth)}; }

// A zero minimum lets the parent shrink below minWidth, which is what makes the stacked form
// reachable.
QSize SplitColumns::minimumSize() const { return {0, 0}; }

void SplitColumns::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    m_stacked = !m_geometry.twoColumns(rect.width());
    const std::vector<QRect> places =
        m_geometry.place(rect, count(), [this](int i, int w) { return itemHeight(i, w); });
    // In two-column mode place() returns at most two rectangles, so a third or later item gets an
    // empty one.
    for (int i = 0; i < count(); ++i)
        m_items[i]->setGeometry(size_t(i) < places.size() ? places[size_t(i)] : QRect());
}

} // namespace doduvadiv::app
