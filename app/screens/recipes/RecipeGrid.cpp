/*
 * Lays out, paints and hit-tests all the cards in one widget, without a child widget per card.
 * Positions follow from the widget's width and the common card height: cardRect() turns a row into
 * a rectangle and rowAt() turns a point back into a row, so the two must change together. Model
 * signals end in a repaint, and in a new layout when the count changed. Cards at rest come from
 * picture() through the pixmap cache, while the hovered one is painted directly. A left press and
 * release on the same card emits a request to view or run it.
 */
#include "screens/recipes/RecipeGrid.h"

#include "screens/recipes/RecipeCard.h"

#include "model/recipes/RecipeFilterModel.h"
#include "model/recipes/RecipeListModel.h"

#include "widgets/paint/PixmapCache.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace doduvadiv::app {

RecipeGrid::RecipeGrid(RecipeFilterModel *rows, QWidget *parent) : QWidget(parent), m_rows(rows) {
    // Without tracking, moves arrive only while a button is down, and no card would light up under
    // a free pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &RecipeGrid::rowsChanged);
    connect(rows, &QAbstractItemModel::modelReset, this, &RecipeGrid::rowsChanged);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &RecipeGrid::rowsChanged);
    // New data leaves the count and so the height alone: a repaint is enough.
    connect(rows, &QAbstractItemModel::dataChanged, this, qOverload<>(&QWidget::update));
    m_lastCount = count();
}

// With the model gone this is 0, and paintEvent() and rowAt() then stop before they ask for a row.
int RecipeGrid::count() const { return m_rows ? m_rows->rowCount() : 0; }

Recipe RecipeGrid::recipe(int row) const { return RecipeListModel::recipeAt(m_rows->index(row, 0)); }

// Each column but the last needs a gap, so one gap is added to the width before dividing by 312.
// At 924 that is 936 / 312 = 3 columns, at 923 it is 2. A width below 300 still gets one.
int RecipeGrid::columns(int width) { return std::max(1, (width + spacing) / (minCell + spacing)); }

// At 923 wide, two columns share 923 - 12 = 911, so each card is 455 and the odd pixel stays free
// at the right. At 600 the single card stops at 520.
int RecipeGrid::cellWidth(int width) const {
    const int cols = columns(width);
    return std::min(maxCell, (width - (cols - 1) * spacing) / cols);
}

QRect RecipeGrid::cardRect(int row) const {
    const int cols = columns(width());
    const int cell = cellWidth(width());
    const int h = RecipeCard::height();
    return QRect((row % cols) * (cell + spacing), (row / cols) * (h + spacing), cell, h);
}

int RecipeGrid::rowAt(const QPoint &pos) const {
    const int cols = columns(width());
    const int cell = cellWidth(width());
    const int h = RecipeCard::height();
    // Division rounds towards zero, so a slightly negative position would otherwise count as the
    // first column or line.
    if (pos.x() < 0 || pos.y() < 0)
        return -1;
    // At 924 wide the cards are 300 and repeat every 312: x = 305 falls in column 0 but past its
    // 300, so it is in the gap and hits no card.
    const int col = pos.x() / (cell + spacing), line = pos.y() / (h + spacing);
    if (col >= cols || pos.x() - col * (cell + spacing) >= cell || pos.y() - line * (h + spacing) >= h)
        return -1;
    const int row = line * cols + col;
    return row < count() ? row : -1;
}

int RecipeGrid::heightForWidth(int width) const {
    const int n = count();
    if (n == 0)
        return 0;
    // Rounded up: 7 cards in 3 columns make (7 + 2) / 3 = 3 lines with two gaps. No cards must
    // return earlier, as 0 lines would give -12.
    const int lines = (n + columns(width) - 1) / columns(width);
    return lines * RecipeCard::height() + (lines - 1) * spacing;
}

QSize RecipeGrid::sizeHint() const { return {minCell, heightForWidth(width() > 0 ? width() : minCell)}; }
QSize RecipeGrid::minimumSizeHint() const { return {minCell, 0}; }

void RecipeGrid::rowsChanged() {
    // Only a change of the count can change the height; the rest is a repaint.
    if (count() != m_lastCount) {
        m_lastCount = count();
        updateGeometry();
    }
    update();
}

void RecipeGrid::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    const int n = count();
    if (n == 0)
        return;
    const int cols = columns(width());
    const int h = RecipeCard::height();
    const int first = std::max(0, event->rect().top() / (h + spacing)) * cols;
    const int last = std::min(n - 1, (event->rect().bottom() / (h + spacing) + 1) * cols - 1);
    const bool showsCategory = m_rows->showsCategory();
    for (int row = first; row <= last; ++row) {
        const Recipe r = recipe(row);
        const QRect card = cardRect(row);
        if (m_hovered == r.id)
            RecipeCard::paint(p, card, r, showsCategory, true, palette(), devicePixelRatioF());
        else
            p.drawPixmap(card.topLeft(), picture(r, card.size(), showsCategory));
    }
}

QPixmap RecipeGrid::picture(const Recipe &recipe, const QSize &size, bool showsCategory) {
    const qreal dpr = devicePixelRatioF();
    const PaintKey colours = PaintKey::colours(palette());
    // Everything the card shows is in the key: an edited recipe keeps its id.
    PaintKey key("recipeCard");
    key << recipe.id << recipe.name << recipe.description << recipe.symbol << recipe.author.value_or(QString())
        << recipe.origin << recipe.category << size << showsCategory << dpr << colours;
    if (std::optional<QPixmap> kept = PixmapCache::find(key))
        return *kept;
    // Every card starts as the same shape and tile: drawn once (its antialiased
    // outline is the dearest part of a card), copied for each new picture.
    const QPixmap frame = PixmapCache::drawn(
        PaintKey("recipeCardFrame") << size << dpr << colours, size, dpr, Qt::transparent,
        [&](QPainter &p) { RecipeCard::paintFrame(p, QRect(QPoint(0, 0), size), false, palette()); });
    // A copy of its own, so the recipe's texts never land on the frame kept for the other cards.
    QPixmap drawn = frame.copy();
    drawn.setDevicePixelRatio(dpr);
    {
        QPainter p(&drawn);
        RecipeCard::paintContent(p, QRect(QPoint(0, 0), size), recipe, showsCategory, false, palette(), dpr);
    }
    PixmapCache::insert(key, drawn);
    return drawn;
}

void RecipeGrid::setHovered(const std::optional<QString> &id) {
    // Moves within one card end here, without a repaint.
    if (id == m_hovered)
        return;
    m_hovered = id;
    setCursor(id ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void RecipeGrid::mouseMoveEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    setHovered(row >= 0 ? std::optional<QString>(recipe(row).id) : std::nullopt);
    if (row >= 0 && RecipeCard::viewButtonRect(cardRect(row)).contains(event->position().toPoint()))
        QToolTip::showText(event->globalPosition().toPoint(), tr("View recipe"), this);
    else
        QToolTip::hideText();
}

void RecipeGrid::leaveEvent(QEvent *) { setHovered(std::nullopt); }

void RecipeGrid::mousePressEvent(QMouseEvent *event) {
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
}

void RecipeGrid::mouseReleaseEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    // The row test also rejects a press and release in gaps, where both rows are -1 and would
    // match.
    const bool click = event->button() == Qt::LeftButton && row >= 0 && row == m_pressed;
    m_pressed = -1;
    if (!click)
        return;
    const Recipe r = recipe(row);
    // The point of release decides between viewing and running, not the point of the press.
    if (RecipeCard::viewButtonRect(cardRect(row)).contains(event->position().toPoint()))
        Q_EMIT viewRequested(r);
    else
        Q_EMIT runRequested(r);
}

void RecipeGrid::contextMenuEvent(QContextMenuEvent *event) {
    const int row = rowAt(event->pos());
    if (row >= 0)
        Q_EMIT menuRequested(recipe(row), event->globalPos());
}

} // namespace doduvadiv::app
