#include "widgets/LazyRows.h"

#include "widgets/ScrollBarGroove.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

namespace doduvadiv::app {

LazyRows::LazyRows(Delegate delegate, QWidget *parent)
    : QScrollArea(parent), m_delegate(std::move(delegate)), m_content(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content->setObjectName(QStringLiteral("lazyRowsContent"));
    m_content->setAutoFillBackground(false);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    // The bar is drawn again whenever the rows grow or scroll.
    ScrollBarGroove::apply(verticalScrollBar());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeVisible(); });
}

LazyRows::~LazyRows() {
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
}

void LazyRows::setModel(QAbstractItemModel *model) {
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    for (auto it = m_live.begin(); it != m_live.end(); ++it) {
        it->widget->hide();
        m_pool[it->kind] << it->widget;
    }
    m_live.clear();
    clearHeights();
    forgetIds();
    m_model = model;
    if (model) {
        m_connections << connect(model, &QAbstractItemModel::rowsInserted, this,
                                 [this](const QModelIndex &parent, int first, int last) {
                                     if (!parent.isValid())
                                         keepIdsInserted(first, last);
                                     scheduleLayout();
                                 })
                      << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                 [this](const QModelIndex &parent, int first, int last) {
                                     if (!parent.isValid())
                                         keepIdsRemoved(first, last);
                                     scheduleLayout();
                                 })
                      << connect(model, &QAbstractItemModel::rowsMoved, this, [this] {
                             forgetIds();
                             scheduleLayout();
                         })
                      << connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
                             forgetIds();
                             // Rows only moved: a row keyed by its own id shows the same contents
                             // (a changed one gets dataChanged); a row number may now name another.
                             for (auto it = m_live.begin(); it != m_live.end(); ++it)
                                 if (it->byRow)
                                     it->widget->setProperty("lazyDirty", true);
                             scheduleLayout();
                         })
                      << connect(model, &QAbstractItemModel::modelReset, this, [this] {
                             forgetIds();
                             clearHeights();
                             for (auto it = m_live.begin(); it != m_live.end(); ++it)
                                 it->widget->setProperty("lazyDirty", true);
                             scheduleLayout();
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
                                     for (int r = tl.row(); r <= br.row(); ++r) {
                                         const auto it = m_live.find(idOf(r));
                                         if (it != m_live.end() && it->kind == kindOf(r))
                                             m_delegate.bind(it->widget, m_model->index(r, 0));
                                     }
                                     scheduleLayout();
                                 });
    }
    relayout();
}

void LazyRows::setGrid(Grid grid) {
    m_grid = grid;
    scheduleLayout();
}

void LazyRows::setRowSpacing(int spacing) {
    m_rowSpacing = spacing;
    scheduleLayout();
}

void LazyRows::setMargins(QMargins margins) {
    m_margins = margins;
    scheduleLayout();
}

void LazyRows::setMaxContentWidth(int width) {
    m_maxWidth = width;
    scheduleLayout();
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
        it->widget->setProperty("lazyDirty", true);
    scheduleLayout();
}

void LazyRows::forgetHeights(const QSet<QString> &ids) {
    for (const QString &id : ids)
        forgetHeight(id);
    scheduleLayout();
}

void LazyRows::rowResized(QWidget *widget) {
    const QString id = widget->property("lazyId").toString();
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
    for (int r = 0, n = m_model->rowCount(); r < n; ++r)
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
    relayout();
}

bool LazyRows::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Resize)
        scheduleLayout();
    return QScrollArea::viewportEvent(event);
}

bool LazyRows::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LayoutRequest) {
        // A row just bound asks for its layout again, but its height was measured
        // for the same contents at this width: no second pass for it.
        if (m_freshlyBound.remove(watched))
            return QScrollArea::eventFilter(watched, event);
        if (watched != m_header.data()) {
            forgetHeight(watched->property("lazyId").toString());
        }
        scheduleLayout();
    }
    return QScrollArea::eventFilter(watched, event);
}

void LazyRows::scheduleLayout() {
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
    for (int r = first; r <= last; ++r)
        forgetHeight(idOf(r));
}

void LazyRows::clearHeights() {
    m_heights.clear();
    ++m_heightsRevision;
}

void LazyRows::forgetHeight(const QString &id) {
    if (m_heights.remove(id))
        ++m_heightsRevision;
}

int LazyRows::heightOf(int row, int width) {
    const int kind = kindOf(row);
    if (m_delegate.height)
        if (const int h = m_delegate.height(m_model->index(row, 0), width); h > 0)
            return h;
    // The kept ids are in step (relayout synced them); most rows are looked up without a copy.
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
    QWidget *w = nullptr;
    if (const auto live = m_live.constFind(id); live != m_live.constEnd() && live->kind == kind &&
                                                 !live->widget->property("lazyDirty").toBool()) {
        w = live->widget;
    } else {
        QWidget *&m = m_measurers[kind];
        if (!m) {
            m = m_delegate.create(kind, this);
            m->setAttribute(Qt::WA_DontShowOnScreen);
            m->hide();
        }
        m_delegate.bind(m, m_model->index(row, 0));
        w = m;
    }
    w->ensurePolished();
    const int h = std::max(1, w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height());
    m_heights.insert(id, h);
    if (size_t(row) < m_ids.size() && m_ids[size_t(row)].id == id) {
        m_ids[size_t(row)].height = h;
        m_ids[size_t(row)].heightRevision = m_heightsRevision;
    }
    return h;
}

QWidget *LazyRows::take(int kind) {
    QList<QWidget *> &pool = m_pool[kind];
    if (!pool.isEmpty())
        return pool.takeLast();
    QWidget *w = m_delegate.create(kind, m_content);
    w->installEventFilter(this);
    ++m_created;
    return w;
}

void LazyRows::release(const QString &id) {
    const Live live = m_live.take(id);
    live.widget->hide();
    if (m_delegate.recycle)
        m_delegate.recycle(live.widget);
    m_pool[live.kind] << live.widget;
}

void LazyRows::bindFresh(QWidget *w, int row) {
    m_delegate.bind(w, m_model->index(row, 0));
    w->setProperty("lazyDirty", false);
    m_freshlyBound.insert(w);
}

void LazyRows::relayout() {
    const QScopedValueRollback placing(m_placing, true);
    const int width = viewport()->width();
    const int avail = std::max(0, width - m_margins.left() - m_margins.right());
    const int inner = m_maxWidth > 0 ? std::min(avail, m_maxWidth) : avail;
    int left = m_margins.left() + (avail - inner) / 2;
    int top = m_margins.top();
    if (m_header) {
        m_header->ensurePolished();
        const int h = m_header->hasHeightForWidth() ? m_header->heightForWidth(inner) : m_header->sizeHint().height();
        m_header->setGeometry(left, top, inner, std::max(0, h));
        top += std::max(0, h);
    }
    const int count = m_model ? m_model->rowCount() : 0;
    const bool grid = m_grid.minCell > 0;
    const int gap = grid ? m_grid.spacing : m_rowSpacing;
    if (m_header && count > 0 && m_header->height() > 0)
        top += gap;
    m_columns = grid ? columnsFor(width, m_grid, m_margins.left() + m_margins.right()) : 1;
    int cell = inner;
    if (grid) {
        cell = (inner - (m_columns - 1) * gap) / m_columns;
        if (m_grid.maxCell > 0)
            cell = std::min(cell, m_grid.maxCell);
        const int used = m_columns * cell + (m_columns - 1) * gap;
        left += (inner - used) / 2;
    }
    cell = std::max(1, cell);
    if (cell != m_measuredWidth) {
        clearHeights();
        m_measuredWidth = cell;
    }
    m_cellWidth = cell;
    m_left = left;
    m_top = top;
    syncIds(); // heightOf reads the kept ids
    const int lines = (count + m_columns - 1) / m_columns;
    m_lineTops.assign(size_t(lines), 0);
    m_lineHeights.assign(size_t(lines), 0);
    int y = top;
    for (int line = 0; line < lines; ++line) {
        int h = 0;
        for (int c = 0; c < m_columns; ++c) {
            const int row = line * m_columns + c;
            if (row >= count)
                break;
            h = std::max(h, heightOf(row, cell));
        }
        m_lineTops[size_t(line)] = y;
        m_lineHeights[size_t(line)] = h;
        y += h + (line + 1 < lines ? gap : 0);
    }
    m_content->resize(width, y + m_margins.bottom());
    // Rows out of sight are bound when the list first scrolls towards them:
    // a search that changes every row then binds only the ones on screen.
    placeVisible(false);
}

void LazyRows::placeVisible(bool bindOverscan) {
    const QScopedValueRollback placing(m_placing, true);
    if (m_lineTops.empty() || !m_model) {
        for (const QString &id : m_live.keys())
            release(id);
        return;
    }
    // One screen of overscan, half above and half below.
    const int view = viewport()->height();
    const int from = verticalScrollBar()->value() - view / 2;
    const int to = verticalScrollBar()->value() + view + view / 2;
    // The first line whose bottom reaches `from`, the last whose top is above `to`.
    auto first = std::lower_bound(m_lineTops.begin(), m_lineTops.end(), from);
    size_t line = size_t(std::max<qsizetype>(0, (first - m_lineTops.begin()) - 1));
    while (line < m_lineTops.size() && m_lineTops[line] + m_lineHeights[line] < from)
        ++line;
    const int count = m_model->rowCount();
    struct Wanted {
        int row;
        bool byRow;
    };
    QHash<QString, Wanted> wanted; // by id
    const int shownFrom = verticalScrollBar()->value(), shownTo = shownFrom + view;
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
                    live->widget->property("lazyDirty").toBool())
                    continue;
            }
            wanted.insert(id, Wanted{row, byRow});
        }
    }
    // Widgets let go here stay shown until the rows are placed: most are taken
    // again at once, and hiding and showing one relays it out twice.
    for (const QString &id : m_live.keys()) {
        const auto it = wanted.constFind(id);
        if (it == wanted.constEnd() || m_live.value(id).kind != kindOf(it->row)) {
            const Live live = m_live.take(id);
            if (m_delegate.recycle)
                m_delegate.recycle(live.widget);
            m_pool[live.kind] << live.widget;
        }
    }
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
        const int row = it->row;
        auto live = m_live.find(it.key());
        if (live == m_live.end()) {
            const int kind = kindOf(row);
            QWidget *w = take(kind);
            w->setProperty("lazyId", it.key());
            bindFresh(w, row);
            live = m_live.insert(it.key(), Live{w, kind, it->byRow});
        } else if (live->widget->property("lazyDirty").toBool()) {
            bindFresh(live->widget, row);
        }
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
    if (!m_freshlyBound.isEmpty()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Their rows' own layout requests, posted as their parts settled just
        // now, arrive before this.
        QMetaObject::invokeMethod(this, [this] { m_freshlyBound.clear(); }, Qt::QueuedConnection);
    }
}

} // namespace doduvadiv::app
