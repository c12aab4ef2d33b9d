/*
 * Breaks a run of items into lines and gives each its frame. sizeThatFits() and place() work on
 * plain sizes and both break lines through arrange(), so the height answered for a width matches
 * the frames later set at that width. The layout's own methods feed them the size hints of the
 * items shown, arranged anew on each call.
 */
#include "widgets/ChipFlow.h"

#include <QWidget>
#include <algorithm>

namespace doduvadiv::app {

std::vector<ChipFlow::Line> ChipFlow::arrange(const QList<QSize> &sizes, qint64 width, int spacing) {
    std::vector<Line> lines;
    Line open;
    for (int i = 0; i < sizes.size(); ++i) {
        const qint64 w = sizes[i].width(), h = sizes[i].height();
        // A line closes when the gap and the next item no longer fit: at width 100 and spacing 6,
        // items 40 and 50 wide make 96 and stay together, and a third of 30 would make 132, so it
        // opens the next line. An empty line takes its first item unchecked, so no empty line is
        // made before one that is too wide.
        if (!open.items.isEmpty() && width < open.width + spacing + w) {
            lines.push_back(std::move(open));
            open = Line{{i}, w, h};
            continue;
        }
        open.width = open.items.isEmpty() ? w : open.width + spacing + w;
        open.height = std::max(open.height, h);
        open.items << i;
    }
    if (!open.items.isEmpty())
        lines.push_back(std::move(open));
    return lines;
}

qint64 ChipFlow::height(const std::vector<Line> &lines, int spacing) {
    qint64 h = 0;
    for (const Line &line : lines)
        h += line.height;
    // One gap fewer than lines: heights 20 and 24 with spacing 6 make 50. No lines give 0, not a
    // negative gap.
    return lines.empty() ? 0 : h + qint64(spacing) * qint64(lines.size() - 1);
}

QSize ChipFlow::sizeThatFits(const QList<QSize> &sizes, std::optional<int> width, int spacing) {
    const std::vector<Line> lines = arrange(sizes, width.value_or(unproposedWidth), spacing);
    qint64 widest = 0;
    for (const Line &line : lines)
        widest = std::max(widest, line.width);
    return QSize(width ? *width : int(widest), int(height(lines, spacing)));
}

QList<QRect> ChipFlow::place(const QList<QSize> &sizes, const QRect &bounds, int spacing) {
    QList<QRect> frames(sizes.size());
    qint64 y = bounds.y();
    for (const Line &line : arrange(sizes, bounds.width(), spacing)) {
        qint64 x = bounds.x();
        for (int i : line.items) {
            frames[i] = QRect(QPoint(int(x), int(y)), sizes[i]);
            x += sizes[i].width() + spacing;
        }
        y += line.height + spacing;
    }
    return frames;
}

ChipFlow::ChipFlow(QWidget *parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

ChipFlow::~ChipFlow() {
    // The layout owns its items, and takeAt() returns null once the list is empty, which ends the
    // loop. Deleting a widget's item leaves the widget itself alone.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ChipFlow::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *ChipFlow::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QList<QLayoutItem *> ChipFlow::shown() const {
    QList<QLayoutItem *> out;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            out.append(item);
    return out;
}

QList<QSize> ChipFlow::sizes() const {
    QList<QSize> out;
    for (QLayoutItem *item : shown())
        out.append(item->sizeHint());
    return out;
}

QSize ChipFlow::sizeHint() const { return sizeThatFits(sizes(), std::nullopt, spacing()); }

QSize ChipFlow::minimumSize() const {
    // As narrow as the parent wants; the height follows the width.
    return QSize(0, sizes().isEmpty() ? 0 : 1);
}

int ChipFlow::heightForWidth(int width) const { return sizeThatFits(sizes(), width, spacing()).height(); }

void ChipFlow::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    const QList<QLayoutItem *> items = shown();
    // sizes() walks the same shown() list in the same order, so frames[i] belongs to items[i];
    // filtering only one of them would shift the frames.
    const QList<QRect> frames = place(sizes(), rect, spacing());
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setGeometry(frames[i]);
}

} // namespace doduvadiv::app
