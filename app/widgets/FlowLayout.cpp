#include "widgets/FlowLayout.h"

#include <QWidget>

namespace doduvadiv::app {

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QSize FlowLayout::measure(const QList<QSize> &sizes, std::optional<int> width, int spacing) {
    qint64 x = 0, rowTop = 0, rowHeight = 0, widest = 0;
    for (const QSize &s : sizes) {
        if (x > 0 && width && x + s.width() > *width) {
            rowTop += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += s.width() + spacing;
        widest = std::max(widest, x - spacing);
        rowHeight = std::max<qint64>(rowHeight, s.height());
    }
    return QSize(int(widest), int(rowTop + rowHeight));
}

QList<QRect> FlowLayout::place(const QList<QSize> &sizes, const QRect &bounds, int spacing) {
    QList<QRect> frames;
    const int maxX = bounds.x() + bounds.width();
    int x = bounds.x(), y = bounds.y(), rowHeight = 0;
    for (const QSize &s : sizes) {
        if (x + s.width() > maxX && x > bounds.x()) {
            x = bounds.x();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        frames.append(QRect(QPoint(x, y), s));
        rowHeight = std::max(rowHeight, s.height());
        x += s.width() + spacing;
    }
    return frames;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QList<QSize> FlowLayout::sizes() const {
    QList<QSize> out;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            out.append(item->sizeHint());
    return out;
}

QSize FlowLayout::sizeHint() const { return measure(sizes(), std::nullopt, spacing()); }

QSize FlowLayout::minimumSize() const {
    // As narrow as the parent wants; the height follows the width.
    return QSize(0, measure(sizes(), 0, spacing()).height() > 0 ? 1 : 0);
}

int FlowLayout::heightForWidth(int width) const { return measure(sizes(), width, spacing()).height(); }

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            shown.append(item);
    const QList<QRect> frames = place(sizes(), rect, spacing());
    for (qsizetype i = 0; i < shown.size(); ++i)
        shown[i]->setGeometry(frames[i]);
}

} // namespace doduvadiv::app
