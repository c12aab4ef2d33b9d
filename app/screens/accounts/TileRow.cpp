/*
 * Lays out its items as equal tiles in one, two or more columns. columns() picks the count from
 * the width, and both heightForWidth() and setGeometry() ask it, so the height promised matches
 * the rows placed. Empty items, such as hidden widgets, take no place.
 */
#include "screens/accounts/TileRow.h"

#include <QWidget>
#include <algorithm>

namespace doduvadiv::app {

TileRow::TileRow(int spacing, QWidget *parent) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

TileRow::~TileRow() {
    // The layout owns its items; takeAt() shortens the list until it returns null, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TileRow::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *TileRow::itemAt(int index) const { return index >= 0 && index < m_items.size() ? m_items[index] : nullptr; }

QLayoutItem *TileRow::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int TileRow::widest() const {
    int widest = 0;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            widest = std::max(widest, item->sizeHint().width());
    return widest;
}

int TileRow::tileHeight() const {
    int height = 0;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            height = std::max(height, item->sizeHint().height());
    return height;
}

int TileRow::shown() const {
    return int(std::count_if(m_items.begin(), m_items.end(), [](QLayoutItem *i) { return !i->isEmpty(); }));
}

int TileRow::columns(int width) const {
    const int n = std::max(1, shown());
    const int need = widest();
    // Tries one row, then half rounded up, so 5 tiles go 3 and 2. With 4 tiles of 150 and spacing
    // 14, one row needs 642 and two columns need 314; anything narrower gets one column.
    for (int columns : {n, (n + 1) / 2})
        if (columns * need + (columns - 1) * m_spacing <= width)
            return columns;
    return 1;
}

QSize TileRow::sizeHint() const {
    const int n = shown();
    return {n * widest() + std::max(0, n - 1) * m_spacing, tileHeight()};
}

QSize TileRow::minimumSize() const {
    int narrowest = 0;
    for (QLayoutItem *item : m_items)
        narrowest = std::max(narrowest, item->minimumSize().width());
    // Wide enough for a single tile, since the tiles may stack; the height of further rows comes
    // from heightForWidth().
    return {narrowest, tileHeight()};
}

int TileRow::heightForWidth(int width) const {
    const int columns = this->columns(width);
    // Rounded up: 5 tiles in 3 columns make 2 rows. No tiles still count as one row, of height 0.
    const int rows = std::max(1, (shown() + columns - 1) / columns);
    return rows * tileHeight() + (rows - 1) * m_spacing;
}

void TileRow::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    const int columns = this->columns(rect.width());
    // Whole pixels, so a remainder smaller than the column count stays free at the right.
    const int width = (rect.width() - (columns - 1) * m_spacing) / columns;
    const int height = tileHeight();
    int index = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int row = index / columns, column = index % columns;
        item->setGeometry(QRect(rect.x() + column * (width + m_spacing), rect.y() + row * (height + m_spacing), width, height));
        // Counts the placed tiles, not the items, so a hidden one leaves no hole.
        ++index;
    }
}

} // namespace doduvadiv::app
