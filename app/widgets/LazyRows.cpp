#include "widgets/LazyRows.h"

#include "widgets/ScrollBarGroove.h"
#include "widgets/paint/PixmapCache.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

namespace doduvadiv::app {

namespace {
// An embedded list binds every row up to this many, else those near the page's viewport:
// a page asks a list its height at several widths, and widgets of their own
// answer faster than one widget bound to each row in turn.
constexpr int everyRowUpTo = 400;

// Lines up `count` cells `columns` to a line from `top`, `gap` apart, each
// line as tall as its tallest cell; returns the bottom of the last line.
template <typename Height>
int lineUpCells(int top, int count, int columns, int gap, Height height, std::vector<int> *tops,
                std::vector<int> *heights) {
    const int lines = (count + columns - 1) / columns;
    if (tops) {
        tops->assign(size_t(lines), 0);
        heights->assign(size_t(lines), 0);
    }
    int y = top;
    for (int line = 0; line < lines; ++line) {
        int h = 0;
        for (int c = 0; c < columns; ++c) {
            const int row = line * columns + c;
            if (row >= count)
                break;
            h = std::max(h, height(row));
        }
        if (tops) {
            (*tops)[size_t(line)] = y;
            (*heights)[size_t(line)] = h;
        }
        y += h + (line + 1 < lines ? gap : 0);
    }
    return y;
}

// The same for cells that all share one height.
int lineUpCells(int top, int count, int columns, int gap, int height, std::vector<int> *tops,
                std::vector<int> *heights) {
    const int lines = (count + columns - 1) / columns;
    if (tops) {
        tops->resize(size_t(lines));
        heights->assign(size_t(lines), height);
        for (int line = 0; line < lines; ++line)
            (*tops)[size_t(line)] = top + line * (height + gap);
    }
    return lines == 0 ? top : top + lines * height + (lines - 1) * gap;
}
} // namespace

LazyRows::LazyRows(Delegate delegate, QWidget *parent)
    : QScrollArea(parent), m_delegate(std::move(delegate)), m_content(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content->setObjectName(QStringLiteral("lazyRowsContent"));
    m_content->setAutoFillBackground(false);
    // Its height follows the rows at every search: resized, only what it
    // newly shows is drawn, not every row again (moved and rebound rows draw
    // themselves, painted cells are updated where they are placed).
    m_content->setAttribute(Qt::WA_StaticContents);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    // The bar is drawn again whenever the rows grow or scroll.
    ScrollBarGroove::apply(verticalScrollBar());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeVisible(); });
    // Painted cells follow the pointer: moves reach the content first, and
    // pass on to the viewport, then to this list's handlers.
    if (m_delegate.paint) {
        setMouseTracking(true);
        m_content->setMouseTracking(true);
    }
    m_prepare.setSingleShot(true);
    m_prepare.setInterval(0);
    connect(&m_prepare, &QTimer::timeout, this, &LazyRows::prepareSome);
}

LazyRows::~LazyRows() {
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    for (const auto &c : std::as_const(m_pageConnections))
        disconnect(c);
}

LazyRows *LazyRows::column(QAbstractItemModel *model, int idRole, int limit,
                           std::function<QWidget *(int row, QWidget *parent)> make,
                           std::function<void(QWidget *widget, int row)> bind, QWidget *parent) {
    Delegate d;
    d.make = [make = std::move(make)](const QModelIndex &index, QWidget *p) { return make(index.row(), p); };
    d.bind = [bind = std::move(bind)](QWidget *w, const QModelIndex &index) { bind(w, index.row()); };
    auto *rows = new LazyRows(std::move(d), parent);
    rows->setEmbedded(true);
    rows->setIdRole(idRole);
    rows->setRowLimit(limit);
    rows->setRowSpacing(0);
    rows->setModel(model);
    return rows;
}

void LazyRows::setEmbedded(bool embedded) {
    if (embedded == m_embedded)
        return;
    m_embedded = embedded;
    if (embedded) {
        m_saved = {verticalScrollBarPolicy(), focusPolicy(), sizePolicy()};
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Its rows take the focus, not the list; the page scrolls.
        setFocusPolicy(Qt::NoFocus);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        setVerticalScrollBarPolicy(m_saved.bar);
        setFocusPolicy(m_saved.focus);
        setSizePolicy(m_saved.size);
    }
    followPage();
    layoutSoon();
}

void LazyRows::setRowLimit(int limit) {
    if (limit == m_limit)
        return;
    m_limit = limit;
    layoutSoon();
}

int LazyRows::rowCount() const {
    const int n = m_model ? m_model->rowCount() : 0;
    return m_limit > 0 ? std::min(n, m_limit) : n;
}

void LazyRows::setModel(QAbstractItemModel *model) {
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    for (auto it = m_live.begin(); it != m_live.end(); ++it) {
        if (m_embedded) {
            drop(*it);
            continue;
        }
        it->widget->hide();
        m_pool[it->kind] << it->widget;
    }
    m_live.clear();
    forgetLeftRows();
    clearHeights();
    forgetIds();
    m_model = model;
    if (model) {
        m_connections << connect(model, &QAbstractItemModel::rowsInserted, this,
                                 [this](const QModelIndex &parent, int first, int last) {
                                     if (!parent.isValid())
                                         keepIdsInserted(first, last);
                                     layoutSoon();
                                 })
                      << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                 [this](const QModelIndex &parent, int first, int last) {
                                     if (!parent.isValid())
                                         keepIdsRemoved(first, last);
                                     layoutSoon();
                                 })
                      << connect(model, &QAbstractItemModel::rowsMoved, this, [this] {
                             forgetIds();
                             layoutSoon();
                         })
                      << connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
                             forgetIds();
                             // Rows only moved: a row keyed by its own id shows the same contents
                             // (a changed one gets dataChanged); a row number may now name another.
                             for (auto it = m_live.begin(); it != m_live.end(); ++it)
                                 if (it->byRow)
                                     setDirty(it->widget, true);
                             layoutSoon();
                         })
                      << connect(model, &QAbstractItemModel::modelReset, this, [this] {
                             forgetIds();
                             forgetLeftRows();
                             clearHeights();
                             for (auto it = m_live.begin(); it != m_live.end(); ++it)
                                 setDirty(it->widget, true);
                             layoutSoon();
                         })
                      << connect(model, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex &tl, const QModelIndex &br) {
                                     // A changed row may have changed its id.
                                     if (m_idsKnown && size_t(br.row()) < m_ids.size())
                                         for (int r = tl.row(); r <= br.row(); ++r) {
                                             RowId &kept = m_ids[size_t(r)];
                                             kept = RowId{};
                                             kept.id = readId(r, &kept.byRow);
                                         }
                                     dropHeights(tl.row(), br.row());
                                     if (m_delegate.paint)
                                         m_content->update();
                                     for (int r = tl.row(); r <= br.row(); ++r) {
                                         const auto it = m_live.find(idOf(r));
                                         if (it == m_live.end() || it->kind != kindOf(r))
                                             continue;
                                         if (!m_delegate.bind) { // made again
                                             setDirty(it->widget, true);
                                             continue;
                                         }
                                         m_delegate.bind(it->widget, m_model->index(r, 0));
                                         ++m_rebinds;
                                         // Embedded, it is measured with its new contents just
                                         // below: its own layout request asks for no second pass.
                                         if (!m_embedded)
                                             continue;
                                         if (m_freshlyBound.isEmpty())
                                             QMetaObject::invokeMethod(
                                                 this, [this] { m_freshlyBound.clear(); }, Qt::QueuedConnection);
                                         m_freshlyBound.insert(it->widget);
                                     }
                                     layoutSoon();
                                 });
    }
    relayout();
}

void LazyRows::setGrid(Grid grid) {
    if (grid.minCell == m_grid.minCell && grid.maxCell == m_grid.maxCell && grid.spacing == m_grid.spacing &&
        grid.alignLeft == m_grid.alignLeft)
        return;
    m_grid = grid;
    layoutSoon();
}

void LazyRows::setRowSpacing(int spacing) {
    if (spacing == m_rowSpacing)
        return;
    m_rowSpacing = spacing;
    layoutSoon();
}

void LazyRows::setMargins(QMargins margins) {
    if (margins == m_margins)
        return;
    m_margins = margins;
    layoutSoon();
}

void LazyRows::setMaxContentWidth(int width) {
    if (width == m_maxWidth)
        return;
    m_maxWidth = width;
    layoutSoon();
}

void LazyRows::setHeader(QWidget *header) {
    if (m_header)
        m_header->deleteLater();
    m_header = header;
    if (header) {
        header->setParent(m_content);
        header->installEventFilter(this);
        header->show();
    }
    scheduleLayout();
}

void LazyRows::refresh() {
    clearHeights();
    for (auto it = m_live.begin(); it != m_live.end(); ++it)
        setDirty(it->widget, true);
    scheduleLayout();
}

void LazyRows::forgetHeights(const QSet<QString> &ids) {
    for (const QString &id : ids)
        forgetHeight(id);
    scheduleLayout();
}

void LazyRows::rowResized(QWidget *widget) {
    const QString id = boundId(widget);
    const auto live = m_live.constFind(id);
    if (live == m_live.constEnd() || live->widget != widget)
        return;
    forgetHeight(id);
    if (m_placing)
        scheduleLayout();
    else
        layoutNow();
}

int LazyRows::columnsFor(int width, const Grid &grid, int horizontalMargins) {
    if (grid.minCell <= 0)
        return 1;
    return std::max(1, (width - horizontalMargins + grid.spacing) / (grid.minCell + grid.spacing));
}

QList<QWidget *> LazyRows::liveWidgets() const {
    QList<QWidget *> out;
    if (!m_model)
        return out;
    for (int r = 0, n = rowCount(); r < n; ++r)
        if (QWidget *w = widgetForRow(r))
            out << w;
    return out;
}

QWidget *LazyRows::widgetForRow(int row) const {
    const auto it = m_live.find(idOf(row));
    return it == m_live.end() ? nullptr : it->widget;
}

QRect LazyRows::rowRect(int row) const {
    const int line = row / std::max(1, m_columns);
    if (line < 0 || size_t(line) >= m_lineTops.size())
        return {};
    const int col = row % std::max(1, m_columns);
    const int spacing = m_grid.minCell > 0 ? m_grid.spacing : 0;
    return {m_left + col * (m_cellWidth + spacing), m_lineTops[size_t(line)], m_cellWidth, m_lineHeights[size_t(line)]};
}

int LazyRows::rowAt(QPoint pos) const {
    const auto below = std::upper_bound(m_lineTops.begin(), m_lineTops.end(), pos.y());
    if (below == m_lineTops.begin())
        return -1;
    const size_t line = size_t(below - m_lineTops.begin() - 1);
    if (pos.y() >= m_lineTops[line] + m_lineHeights[line])
        return -1;
    const int step = m_cellWidth + (m_grid.minCell > 0 ? m_grid.spacing : 0);
    const int x = pos.x() - m_left;
    if (x < 0 || x / step >= m_columns || x % step >= m_cellWidth)
        return -1;
    const int row = int(line) * m_columns + x / step;
    return row < rowCount() ? row : -1;
}

void LazyRows::paintCells(const QRect &area) {
    if (!m_model || m_lineTops.empty())
        return;
    QPainter p(m_content);
    const int count = rowCount();
    auto line = size_t(std::max<qsizetype>(
        0, (std::lower_bound(m_lineTops.begin(), m_lineTops.end(), area.top()) - m_lineTops.begin()) - 1));
    for (; line < m_lineTops.size() && m_lineTops[line] <= area.bottom(); ++line)
        for (int c = 0; c < m_columns; ++c) {
            const int row = int(line) * m_columns + c;
            const QRect cell = rowRect(row);
            if (row >= count || !cell.intersects(area))
                continue;
            m_delegate.paint(p, cell, m_model->index(row, 0), m_hovered && *m_hovered == idOf(row), m_content);
        }
}

void LazyRows::setHovered(const std::optional<QString> &id) {
    if (id == m_hovered)
        return;
    m_hovered = id;
    setCursor(id ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_content->update();
}

int LazyRows::paintedRowAt(QPoint viewportPos) const {
    return m_delegate.paint ? rowAt(m_content->mapFrom(viewport(), viewportPos)) : -1;
}

void LazyRows::mouseMoveEvent(QMouseEvent *event) {
    if (!m_delegate.paint)
        return QScrollArea::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    const int row = paintedRowAt(at);
    setHovered(row >= 0 ? std::optional<QString>(idOf(row)) : std::nullopt);
    const QString tip = row >= 0 && m_delegate.toolTip
                            ? m_delegate.toolTip(m_model->index(row, 0), rowRect(row), m_content->mapFrom(viewport(), at))
                            : QString();
    if (!tip.isEmpty())
        QToolTip::showText(event->globalPosition().toPoint(), tip, this);
    else
        QToolTip::hideText();
}

void LazyRows::mousePressEvent(QMouseEvent *event) {
    if (!m_delegate.paint)
        return QScrollArea::mousePressEvent(event);
    m_pressed = event->button() == Qt::LeftButton ? paintedRowAt(event->position().toPoint()) : -1;
}

void LazyRows::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_delegate.paint)
        return QScrollArea::mouseReleaseEvent(event);
    const int row = paintedRowAt(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && row >= 0 && row == m_pressed;
    m_pressed = -1;
    if (click)
        Q_EMIT cellClicked(row, m_content->mapFrom(viewport(), event->position().toPoint()));
}

void LazyRows::contextMenuEvent(QContextMenuEvent *event) {
    if (!m_delegate.paint)
        return QScrollArea::contextMenuEvent(event);
    if (const int row = paintedRowAt(event->pos()); row >= 0)
        Q_EMIT cellMenuRequested(row, event->globalPos());
}

void LazyRows::leaveEvent(QEvent *event) {
    if (m_delegate.paint)
        setHovered(std::nullopt);
    QScrollArea::leaveEvent(event);
}

void LazyRows::scrollToRow(int row) {
    layoutNow();
    verticalScrollBar()->setValue(rowRect(row).top() - m_margins.top());
}

void LazyRows::layoutNow() {
    m_layoutPending = false;
    relayout();
}

void LazyRows::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    // The viewport's resize, just now, asked for a layout at the next turn: this is it.
    layoutNow();
}

QStringList LazyRows::shownIds() const {
    QStringList ids;
    for (int row = 0, count = rowCount(); row < count; ++row)
        ids << idOf(row);
    return ids;
}

void LazyRows::connectNotify(const QMetaMethod &signal) {
    if (signal == QMetaMethod::fromSignal(&LazyRows::rowsShown))
        m_shownIds = shownIds();
    QScrollArea::connectNotify(signal);
}

int LazyRows::heightForWidth(int width) const {
    if (!m_embedded)
        return QScrollArea::heightForWidth(width);
    if (width == m_laidWidth && !m_layoutPending)
        return m_laidHeight;
    // A page asks at several widths (with and without its scroll bar, its
    // minimum): the rows are lined up once for each cell width and column
    // count until they change, and not at all for the laid out ones.
    const Geometry g = geometryAt(width);
    const qint64 key = shapeKey(g);
    if (!m_layoutPending && key == m_laidShape)
        return m_laidHeight;
    if (const auto kept = m_heightsAt.constFind(key); kept != m_heightsAt.constEnd())
        return *kept;
    const int shared = sharedHeight(g.cell);
    const int h = (shared > 0 ? lineUpCells(g.top, rowCount(), g.columns, g.gap, shared, nullptr, nullptr)
                              : lineUpCells(g.top, rowCount(), g.columns, g.gap,
                                            [&](int row) { return measureAt(row, g.cell); }, nullptr, nullptr)) +
                  m_margins.bottom();
    m_heightsAt.insert(key, h);
    return h;
}

qint64 LazyRows::shapeKey(const Geometry &g) {
    // The rows' heights follow from these alone (the gap and margins are the list's own).
    return (qint64(g.cell) << 32) | (qint64(g.columns & 0xfff) << 20) | qint64(g.top & 0xfffff);
}

QSize LazyRows::sizeHint() const {
    if (!m_embedded)
        return QScrollArea::sizeHint();
    // A grid hints two cells wide and needs one.
    int width = m_grid.minCell > 0 ? 2 * m_grid.minCell + m_grid.spacing : 0;
    for (const Live &live : m_live)
        width = std::max(width, live.widget->sizeHint().width());
    width += m_margins.left() + m_margins.right();
    return {width, heightForWidth(m_laidWidth > 0 ? m_laidWidth : width)};
}

QSize LazyRows::minimumSizeHint() const {
    if (!m_embedded)
        return QScrollArea::minimumSizeHint();
    int width = m_grid.minCell;
    for (const Live &live : m_live)
        width = std::max({width, live.widget->minimumSizeHint().width(), live.widget->minimumWidth()});
    return {width + m_margins.left() + m_margins.right(), m_laidHeight};
}

bool LazyRows::event(QEvent *event) {
    // Pointer events sent to the list itself, not through its viewport (which
    // sits at its top left), reach the painted cells too.
    if (m_delegate.paint)
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
            return QFrame::event(event);
        default:
            break;
        }
    if (m_embedded) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
            followPage();
            if (!bindsEveryRow())
                scheduleLayout();
            break;
        case QEvent::Move:
            if (!bindsEveryRow() && !m_placing)
                placeVisible();
            break;
        default:
            break;
        }
    }
    return QScrollArea::event(event);
}

void LazyRows::wheelEvent(QWheelEvent *event) {
    if (m_embedded)
        event->ignore(); // the page scrolls
    else
        QScrollArea::wheelEvent(event);
}

void LazyRows::followPage() {
    QAbstractScrollArea *page = nullptr;
    if (m_embedded)
        for (QWidget *p = parentWidget(); p && !page; p = p->parentWidget())
            page = qobject_cast<QAbstractScrollArea *>(p);
    if (page == m_page)
        return;
    for (const auto &c : std::as_const(m_pageConnections))
        disconnect(c);
    m_pageConnections.clear();
    if (m_page)
        m_page->viewport()->removeEventFilter(this);
    m_page = page;
    if (!page)
        return;
    m_pageConnections << connect(page->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!bindsEveryRow() && !m_placing)
            placeVisible();
    });
    page->viewport()->installEventFilter(this);
}

bool LazyRows::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Resize)
        scheduleLayout();
    return QScrollArea::viewportEvent(event);
}

bool LazyRows::eventFilter(QObject *watched, QEvent *event) {
    if (m_delegate.paint && watched == m_content && event->type() == QEvent::Paint) {
        paintCells(static_cast<QPaintEvent *>(event)->rect());
        return true;
    }
    if (m_page && watched == m_page->viewport()) {
        if (event->type() == QEvent::Resize && !bindsEveryRow() && !m_placing)
            placeVisible();
        return QScrollArea::eventFilter(watched, event);
    }
    if (event->type() == QEvent::LayoutRequest) {
        // A row just bound asks for its layout again, but its height was measured
        // for the same contents at this width: no second pass for it.
        if (m_freshlyBound.remove(watched))
            return QScrollArea::eventFilter(watched, event);
        if (watched != m_header.data()) {
            forgetHeight(boundId(watched));
        }
        scheduleLayout();
    }
    return QScrollArea::eventFilter(watched, event);
}

void LazyRows::layoutSoon() {
    m_heightsAt.clear();
    // Painted cells have no widgets to read after a signal: a filter's many
    // signals for one keystroke make one layout and one paint.
    if (!m_embedded || m_delegate.paint)
        scheduleLayout();
    else if (!m_placing)
        layoutNow();
}

void LazyRows::scheduleLayout() {
    m_heightsAt.clear();
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_layoutPending)
                layoutNow();
        },
        Qt::QueuedConnection);
}

QString LazyRows::readId(int row, bool *byRow) const {
    const QVariant v = m_model ? m_model->index(row, 0).data(m_idRole) : QVariant();
    *byRow = !v.isValid();
    return v.isValid() ? v.toString() : QString();
}

void LazyRows::syncIds() const {
    const size_t count = m_model ? size_t(m_model->rowCount()) : 0;
    if (m_idsKnown && m_ids.size() == count)
        return;
    // Read once, then kept in step with the row signals.
    m_ids.assign(count, RowId{});
    for (size_t r = 0; r < count; ++r)
        m_ids[r].id = readId(int(r), &m_ids[r].byRow);
    m_idsKnown = true;
}

QString LazyRows::idOf(int row, bool *byRow) const {
    syncIds();
    if (row < 0 || size_t(row) >= m_ids.size())
        return {};
    const RowId &kept = m_ids[size_t(row)];
    if (byRow)
        *byRow = kept.byRow;
    return kept.byRow ? QString::number(row) : kept.id;
}

void LazyRows::keepIdsInserted(int first, int last) {
    // Kept ids must be those of the rows before this signal (a reader may have
    // read them afresh in between): else they are read again when next asked.
    if (!m_idsKnown || first < 0 || last < first || size_t(first) > m_ids.size() ||
        m_ids.size() + size_t(last - first + 1) != size_t(m_model->rowCount())) {
        forgetIds();
        return;
    }
    std::vector<RowId> added(size_t(last - first + 1));
    for (int r = first; r <= last; ++r)
        added[size_t(r - first)].id = readId(r, &added[size_t(r - first)].byRow);
    m_ids.insert(m_ids.begin() + first, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

void LazyRows::keepIdsRemoved(int first, int last) {
    if (!m_idsKnown || first < 0 || last < first || size_t(last) >= m_ids.size() ||
        m_ids.size() - size_t(last - first + 1) != size_t(m_model->rowCount())) {
        forgetIds();
        return;
    }
    m_ids.erase(m_ids.begin() + first, m_ids.begin() + last + 1);
}

int LazyRows::kindOf(int row) const {
    return m_delegate.kind && m_model ? m_delegate.kind(m_model->index(row, 0)) : 0;
}

void LazyRows::dropHeights(int first, int last) {
    if (m_heights.isEmpty()) // none measured (painted cells of a known height): no ids to read
        return;
    for (int r = first; r <= last; ++r)
        forgetHeight(idOf(r));
}

void LazyRows::clearHeights() {
    m_heightsAt.clear();
    m_heights.clear();
    ++m_heightsRevision;
}

void LazyRows::forgetHeight(const QString &id) {
    m_heightsAt.clear();
    if (m_heights.remove(id))
        ++m_heightsRevision;
}

int LazyRows::heightOf(int row, int width) {
    const int kind = kindOf(row);
    if (m_delegate.height)
        if (const int h = m_delegate.height(m_model->index(row, 0), width); h > 0)
            return h;
    if (!m_idsKnown || size_t(row) >= m_ids.size())
        syncIds();
    // Most rows are looked up without a copy.
    RowId &kept = m_ids[size_t(row)];
    if (!kept.byRow && kept.height > 0 && kept.heightRevision == m_heightsRevision)
        return kept.height;
    const QString byNumber = kept.byRow ? QString::number(row) : QString();
    if (const auto it = m_heights.constFind(kept.byRow ? byNumber : kept.id); it != m_heights.constEnd()) {
        kept.height = *it;
        kept.heightRevision = m_heightsRevision;
        return *it;
    }
    const QString id = kept.byRow ? byNumber : kept.id; // binding the measurer below may move the kept ids
    const int h = measure(row, id, kind, width);
    m_heights.insert(id, h);
    if (size_t(row) < m_ids.size() && m_ids[size_t(row)].id == id) {
        m_ids[size_t(row)].height = h;
        m_ids[size_t(row)].heightRevision = m_heightsRevision;
    }
    return h;
}

int LazyRows::measure(int row, const QString &id, int kind, int width) {
    QWidget *w = nullptr;
    if (const auto live = m_live.constFind(id); live != m_live.constEnd() && live->kind == kind &&
                                                 !isDirty(live->widget)) {
        w = live->widget;
    } else {
        const QModelIndex index = m_model->index(row, 0);
        QWidget *&m = m_measurers[kind];
        if (m && !m_delegate.bind) { // a widget shows the row it was made for
            delete m;
            m = nullptr;
        }
        if (!m) {
            m = m_delegate.create ? m_delegate.create(kind, this) : m_delegate.make(index, this);
            m->setAttribute(Qt::WA_DontShowOnScreen);
            m->hide();
        }
        if (m_delegate.bind)
            m_delegate.bind(m, index);
        w = m;
    }
    w->ensurePolished();
    return std::max(1, w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height());
}

int LazyRows::sharedHeight(int width) const { return m_delegate.rowHeight ? m_delegate.rowHeight(width) : 0; }

int LazyRows::measureAt(int row, int width) const {
    if (m_delegate.height)
        if (const int h = m_delegate.height(m_model->index(row, 0), width); h > 0)
            return h;
    return const_cast<LazyRows *>(this)->measure(row, idOf(row), kindOf(row), width);
}

QWidget *LazyRows::widgetFor(int row, int kind) {
    if (!m_embedded || !m_delegate.make) {
        QWidget *w = take(kind);
        bindFresh(w, row);
        return w;
    }
    QWidget *w = m_delegate.make(m_model->index(row, 0), m_content);
    w->installEventFilter(this);
    ++m_created;
    m_bound[w] = Bound{};
    m_freshlyBound.insert(w);
    return w;
}

void LazyRows::drop(const Live &live) {
    if (m_embedded) {
        live.widget->hide();
        if (m_keepLeftRows && !isDirty(live.widget))
            m_leftRows.insert(boundId(live.widget), live);
        else
            discard(live.widget); // later: the row may be the one whose button is being pressed
        return;
    }
    if (m_delegate.recycle)
        m_delegate.recycle(live.widget);
    m_pool[live.kind] << live.widget;
}

bool LazyRows::bindsEveryRow() const { return m_embedded && !m_delegate.paint && rowCount() <= everyRowUpTo; }

void LazyRows::bindEveryRow() {
    for (int row = 0, count = rowCount(); row < count; ++row) {
        bool byRow = false;
        const QString id = idOf(row, &byRow);
        liveFor(row, id, byRow);
    }
}

QHash<QString, LazyRows::Live>::iterator LazyRows::liveFor(int row, const QString &id, bool byRow) {
    const int kind = kindOf(row);
    auto live = m_live.find(id);
    if (live != m_live.end() &&
        (live->kind != kind || (!m_delegate.bind && isDirty(live->widget)))) {
        setDirty(live->widget, true); // not kept
        drop(*live);
        m_live.erase(live);
        live = m_live.end();
    }
    if (live == m_live.end()) {
        QWidget *w = nullptr;
        if (const auto left = m_leftRows.constFind(id); left != m_leftRows.constEnd()) {
            if (left->kind == kind) {
                w = left->widget;
                if (m_delegate.bind)
                    bindFresh(w, row); // the row may have changed while it was away
            } else {
                discard(left->widget);
            }
            m_leftRows.erase(left);
        }
        if (!w)
            w = widgetFor(row, kind);
        m_bound[w].id = id;
        live = m_live.insert(id, Live{w, kind, byRow});
    } else if (isDirty(live->widget)) {
        bindFresh(live->widget, row);
    }
    return live;
}

void LazyRows::setKeepLeftRows(bool keep) {
    m_keepLeftRows = keep;
    if (!keep)
        forgetLeftRows();
}

void LazyRows::forgetLeftRows() {
    for (const Live &left : std::as_const(m_leftRows))
        discard(left.widget);
    m_leftRows.clear();
}

void LazyRows::prepareSome() {
    // The first rows in order (a few screens' worth), no more: the picture
    // cache is bounded, and pictures drawn beyond it would push out each other.
    constexpr int perTurn = 3;
    const int end = std::min(rowCount(), prepareAhead);
    for (int done = 0; m_prepareAt < end && done < perTurn; ++m_prepareAt)
        if (QWidget *w = widgetForRow(m_prepareAt)) {
            m_delegate.prepare(w);
            ++done;
        }
    if (m_prepareAt < end)
        m_prepare.start();
}

void LazyRows::prepareAgain() {
    m_prepareAt = 0;
    m_prepare.start();
    // Room in the picture cache for the rows drawn ahead beside what the rest
    // of the application keeps there; bounded still.
    const qreal dpr = devicePixelRatioF();
    const int line = m_lineHeights.empty() ? 0 : m_lineHeights.front();
    PixmapCache::reserve(int(qreal(prepareAhead + 6) * m_cellWidth * line * 4 * dpr * dpr / 1024));
}

LazyRows::Span LazyRows::span() const {
    const int value = verticalScrollBar()->value();
    const int view = viewport()->height();
    if (!m_embedded)
        return {value - view / 2, value + view + view / 2, value, value + view};
    if (bindsEveryRow())
        return {INT_MIN / 2, INT_MAX / 2, INT_MIN / 2, INT_MAX / 2};
    // The page's viewport (the window's, outside a page) in the content's terms.
    const QWidget *page = m_page ? m_page->viewport() : window();
    const int top = page == this ? 0 : m_content->mapFrom(page, QPoint(0, 0)).y();
    const int h = page->height();
    return {top - h / 2, top + h + h / 2, top, top + h};
}

LazyRows::Geometry LazyRows::geometryAt(int width) const {
    Geometry g;
    const int avail = std::max(0, width - m_margins.left() - m_margins.right());
    g.inner = m_maxWidth > 0 ? std::min(avail, m_maxWidth) : avail;
    g.left = m_margins.left() + (avail - g.inner) / 2;
    g.headerLeft = g.left;
    g.top = m_margins.top();
    if (m_header) {
        m_header->ensurePolished();
        const int h = m_header->hasHeightForWidth() ? m_header->heightForWidth(g.inner) : m_header->sizeHint().height();
        g.headerHeight = std::max(0, h);
        g.top += g.headerHeight;
    }
    const bool grid = m_grid.minCell > 0;
    g.gap = grid ? m_grid.spacing : m_rowSpacing;
    if (m_header && rowCount() > 0 && g.headerHeight > 0)
        g.top += g.gap;
    g.columns = grid ? columnsFor(width, m_grid, m_margins.left() + m_margins.right()) : 1;
    int cell = g.inner;
    if (grid) {
        cell = (g.inner - (g.columns - 1) * g.gap) / g.columns;
        if (m_grid.maxCell > 0)
            cell = std::min(cell, m_grid.maxCell);
        const int used = g.columns * cell + (g.columns - 1) * g.gap;
        if (!m_grid.alignLeft)
            g.left += (g.inner - used) / 2;
    }
    g.cell = std::max(1, cell);
    return g;
}

QWidget *LazyRows::take(int kind) {
    QList<QWidget *> &pool = m_pool[kind];
    if (!pool.isEmpty())
        return pool.takeLast();
    QWidget *w = m_delegate.create(kind, m_content);
    w->installEventFilter(this);
    ++m_created;
    m_bound[w] = Bound{};
    return w;
}

bool LazyRows::isDirty(const QObject *widget) const {
    const auto it = m_bound.constFind(widget);
    return it != m_bound.constEnd() && it->dirty;
}

void LazyRows::setDirty(QWidget *widget, bool dirty) { m_bound[widget].dirty = dirty; }

QString LazyRows::boundId(const QObject *widget) const {
    const auto it = m_bound.constFind(widget);
    return it != m_bound.constEnd() ? it->id : QString();
}

void LazyRows::discard(QWidget *widget) {
    m_bound.remove(widget);
    widget->deleteLater();
}

void LazyRows::release(const QString &id) {
    const Live live = m_live.take(id);
    live.widget->hide();
    drop(live);
}

void LazyRows::bindFresh(QWidget *w, int row) {
    m_delegate.bind(w, m_model->index(row, 0));
    setDirty(w, false);
    m_freshlyBound.insert(w);
}

void LazyRows::relayout() {
    m_heightsAt.clear();
    const int width = viewport()->width();
    int height = 0;
    {
        const QScopedValueRollback placing(m_placing, true);
        const Geometry g = geometryAt(width);
        if (m_header)
            m_header->setGeometry(g.headerLeft, m_margins.top(), g.inner, g.headerHeight);
        const int count = rowCount();
        m_columns = g.columns;
        if (g.cell != m_measuredWidth) {
            clearHeights();
            m_measuredWidth = g.cell;
        }
        m_cellWidth = g.cell;
        m_left = g.left;
        m_top = g.top;
        // heightOf reads the kept ids; painted cells of a known height need none,
        // and a search that brings back hundreds of them reads none.
        const int shared = sharedHeight(g.cell);
        if (!m_delegate.paint || (!m_delegate.height && shared <= 0))
            syncIds();
        if (bindsEveryRow())
            bindEveryRow();
        const int bottom =
            shared > 0 ? lineUpCells(g.top, count, m_columns, g.gap, shared, &m_lineTops, &m_lineHeights)
                       : lineUpCells(g.top, count, m_columns, g.gap, [&](int row) { return heightOf(row, g.cell); },
                                     &m_lineTops, &m_lineHeights);
        height = bottom + m_margins.bottom();
        m_laidShape = shapeKey(g);
        m_content->resize(width, height);
        // Rows out of sight are bound when the list first scrolls towards them:
        // a search that changes every row then binds only the ones on screen.
        placeVisible(false);
    }
    if (m_delegate.prepare)
        prepareAgain();
    if (!m_embedded)
        return;
    const bool resized = height != m_laidHeight;
    m_laidWidth = width;
    m_laidHeight = height;
    if (resized)
        updateGeometry();
    // The ids are read only while someone listens (from the rows they were
    // connected at: see connectNotify).
    if (!isSignalConnected(QMetaMethod::fromSignal(&LazyRows::rowsShown)))
        return;
    if (QStringList shown = shownIds(); shown != m_shownIds) {
        m_shownIds = shown;
        Q_EMIT rowsShown();
    }
}

void LazyRows::placeVisible(bool bindOverscan) {
    if (m_delegate.paint) { // no widgets: the cells are painted as they show
        m_content->update();
        return;
    }
    const QScopedValueRollback placing(m_placing, true);
    if (m_lineTops.empty() || !m_model) {
        for (const QString &id : m_live.keys())
            release(id);
        return;
    }
    // One screen of overscan, half above and half below.
    const Span reach = span();
    const int from = reach.from, to = reach.to;
    // The first line whose bottom reaches `from`, the last whose top is above `to`.
    auto first = std::lower_bound(m_lineTops.begin(), m_lineTops.end(), from);
    size_t line = size_t(std::max<qsizetype>(0, (first - m_lineTops.begin()) - 1));
    while (line < m_lineTops.size() && m_lineTops[line] + m_lineHeights[line] < from)
        ++line;
    const int count = rowCount();
    struct Wanted {
        int row;
        bool byRow;
    };
    QHash<QString, Wanted> wanted; // by id
    const int shownFrom = reach.shownFrom, shownTo = reach.shownTo;
    for (; line < m_lineTops.size() && m_lineTops[line] <= to; ++line) {
        const bool shown = m_lineTops[line] + m_lineHeights[line] > shownFrom && m_lineTops[line] < shownTo;
        for (int c = 0; c < m_columns; ++c) {
            const int row = int(line) * m_columns + c;
            if (row >= count)
                continue;
            bool byRow = false;
            const QString id = idOf(row, &byRow);
            if (!shown && !bindOverscan) {
                const auto live = m_live.constFind(id);
                if (live == m_live.constEnd() || live->kind != kindOf(row) ||
                    isDirty(live->widget))
                    continue;
            }
            wanted.insert(id, Wanted{row, byRow});
        }
    }
    // Widgets let go here stay shown until the rows are placed: most are taken
    // again at once, and hiding and showing one relays it out twice.
    for (const QString &id : m_live.keys()) {
        const auto it = wanted.constFind(id);
        if (it == wanted.constEnd() || m_live.value(id).kind != kindOf(it->row))
            drop(m_live.take(id));
    }
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
        const int row = it->row;
        const auto live = liveFor(row, it.key(), it->byRow);
        const QRect r = rowRect(row);
        if (live->widget->geometry() != r)
            live->widget->setGeometry(r);
        live->widget->show();
    }
    for (const QList<QWidget *> &pool : std::as_const(m_pool))
        for (QWidget *w : pool)
            if (!w->isHidden())
                w->hide();
    // Rows bound anew lay out their parts before they are drawn: else they are
    // drawn once with the old parts' places and again when their layouts run.
    // (An embedded list's rows are new widgets, laid out as they are first shown;
    // it lays out inside a model's signal, where other layouts wait.)
    if (!m_freshlyBound.isEmpty()) {
        if (!m_embedded)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Their rows' own layout requests, posted as their parts settled just
        // now, arrive before this.
        QMetaObject::invokeMethod(this, [this] { m_freshlyBound.clear(); }, Qt::QueuedConnection);
    }
}

} // namespace doduvadiv::app
