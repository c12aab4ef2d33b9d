#include "widgets/FlowLayout.h"

#include "widgets/ChipFlow.h"

#include <QWidget>
#include <limits>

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
    // No width: one line, however long.
    const std::vector<ChipFlow::Line> lines =
        ChipFlow::arrange(sizes, width ? qint64(*width) : std::numeric_limits<qint64>::max() / 2, spacing);
    qint64 widest = 0;
    for (const ChipFlow::Line &line : lines)
        widest = std::max(widest, line.width);
    return QSize(int(widest), int(ChipFlow::height(lines, spacing)));
}

QList<QRect> FlowLayout::place(const QList<QSize> &sizes, const QRect &bounds, int spacing) {
    return ChipFlow::place(sizes, bounds, spacing);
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
