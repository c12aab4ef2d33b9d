#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemModel;

namespace doduvadiv::app {

// A scrolling column (or grid) over an item model that keeps real widgets only
// for the rows that meet the viewport plus one screen of overscan. A row
// keeps its widget while it stays near the viewport, found again by the row's
// id, so its own state (hover, expanded) survives model signals; widgets of
// rows that scroll away are reused for rows that scroll in. Heights are asked
// of one measuring widget per kind and cached per row id and width. An
// optional header widget scrolls above the rows.
//
// Embedded, it sits in a page's own scroll area instead: as tall as its rows,
// laid out as the model signals (a reader sees the rows right after), with
// every row bound while they are few and otherwise those the page's viewport
// shows plus overscan. A row's widget is then its own: made for it, deleted
// when the row leaves, never handed to another row. A delegate that paints
// cells has no row widgets at all: the list paints the cells in view and
// tells which cell the pointer is on. Main thread.
class LazyRows : public QScrollArea {
    Q_OBJECT

public:
    struct Delegate {
        // A new, empty widget for rows of `kind`.
        std::function<QWidget *(int kind, QWidget *parent)> create;
        // Shows the row in a widget made for its kind.
        std::function<void(QWidget *widget, const QModelIndex &index)> bind;
        // Rows of different kinds never share widgets (0 when absent).
        std::function<int(const QModelIndex &index)> kind;
        // A row's height when it is known without a widget (0: measure one).
        std::function<int(const QModelIndex &index, int width)> height;
        // Every row's height at a cell width, when all rows share it (in
        // place of `height`): the rows line up without a visit to each one,
        // which a page asking a list of hundreds its height at many widths
        // would otherwise pay for at every width.
        std::function<int(int width)> rowHeight;
        // Brings the row's widget's own state back to a new row's (hover…) when reused.
        std::function<void(QWidget *widget)> recycle;
        // A new widget already showing the row, in place of create and bind
        // for an embedded list's rows (widgets made with a row's own data).
        // Without bind, a changed row's widget is made again (and `height` is needed
        // for rows without a widget).
        std::function<QWidget *(const QModelIndex &index, QWidget *parent)> make;
        // Draws a row's pictures ahead of its first paint, while the event loop
        // is idle: the first rows in order, so a sort or search that brings
        // them on screen only copies them.
        std::function<void(QWidget *widget)> prepare;
        // Paints a row's cell in place of a widget (the list has no row widgets
        // then, and `height` or `rowHeight` is needed); `on` is the widget painted on.
        std::function<void(QPainter &painter, const QRect &cell, const QModelIndex &index, bool hovered,
                           const QWidget *on)>
            paint;
        // The tip for the pointer at `pos` over a painted cell; empty: none.
        std::function<QString(const QModelIndex &index, const QRect &cell, QPoint pos)> toolTip;
    };
    struct Grid {
        int minCell = 0; // 0: one full-width column
        int maxCell = 0; // 0: no limit
        int spacing = 16;
        bool alignLeft = false; // else the cells' spare room centres them
    };

    LazyRows(Delegate delegate, QWidget *parent = nullptr);
    ~LazyRows() override;
    // An embedded column of the model's first `limit` rows, each made by `make`
    // and shown again by `bind` when it changes; rows keyed by `idRole`.
    static LazyRows *column(QAbstractItemModel *model, int idRole, int limit,
                            std::function<QWidget *(int row, QWidget *parent)> make,
                            std::function<void(QWidget *widget, int row)> bind, QWidget *parent);

    // Before setModel.
    void setEmbedded(bool embedded);
    bool embedded() const { return m_embedded; }
    // Only the model's first `limit` rows are shown; 0: all of them.
    void setRowLimit(int limit);
    // The rows shown: the model's, up to the limit.
    int rowCount() const;
    // Embedded: a row that leaves keeps its widget, hidden, until the model
    // resets, so a filter that brings it back shows it without making it again.
    void setKeepLeftRows(bool keep);

    // The row's id, for recycling: this role's text (else the row number).
    void setIdRole(int role) { m_idRole = role; }
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_model; }
    void setGrid(Grid grid);
    void setRowSpacing(int spacing);
    void setMargins(QMargins margins);
    // Widest the rows and header are laid out (the rest centres them); 0: no limit.
    void setMaxContentWidth(int width);
    // Scrolls above the rows; owned by the view.
    void setHeader(QWidget *header);
    QWidget *header() const { return m_header; }
    // Shows every live row again and forgets measured heights (a change the
    // model did not signal, such as a neighbour's state the rows show).
    void refresh();
    // Measures these rows again (by id) at the next layout; live ones as they stand.
    void forgetHeights(const QSet<QString> &ids);
    // A live row's height is changing while it shows (it animates): measured
    // again and the rows placed now, so the row has its new height before its
    // own layouts run at the old one. Asked while the rows are being placed,
    // it waits for the next layout.
    void rowResized(QWidget *widget);

    // Columns of a grid `width` wide: max(1, ⌊(width − margins + spacing) / (minCell + spacing)⌋).
    static int columnsFor(int width, const Grid &grid, int horizontalMargins);
    int columns() const { return m_columns; }
    // The widgets alive now (shown rows and overscan), by model row.
    QList<QWidget *> liveWidgets() const;
    QWidget *widgetForRow(int row) const;
    int widgetsCreated() const { return m_created; }
    // Live rows shown again for a change of their own (tests and benchmarks).
    int rebinds() const { return m_rebinds; }
    // Where a row sits in the content (its cell).
    QRect rowRect(int row) const;
    // The row whose cell holds `pos` (in the content), else -1.
    int rowAt(QPoint pos) const;
    // The painted cell under the pointer, by row id.
    const std::optional<QString> &hoveredId() const { return m_hovered; }
    void scrollToRow(int row);
    // Lays out now instead of at the next turn of the event loop.
    void layoutNow();
    // A layout is due at the next turn of the event loop.
    bool layoutPending() const { return m_layoutPending; }

    bool hasHeightForWidth() const override { return m_embedded; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Embedded: the rows shown changed (count or order).
    void rowsShown();
    // A painted cell pressed and released, at `pos` in the content.
    void cellClicked(int row, QPoint pos);
    void cellMenuRequested(int row, QPoint globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;

private:
    struct Live {
        QWidget *widget = nullptr;
        int kind = 0;
        bool byRow = false; // no id role: the id is the row number
    };
    void scheduleLayout();
    // At once when embedded (a reader sees it right after), else at the next turn.
    void layoutSoon();
    void relayout();
    // Embedded, few rows: every row has its widget, shown as it stands, before
    // the rows are measured (a widget made for its row measures itself).
    bool bindsEveryRow() const;
    void bindEveryRow();
    // The content's span the rows are bound for, and the part of it on screen.
    struct Span {
        int from, to, shownFrom, shownTo;
    };
    Span span() const;
    // The page's scroll area an embedded list sits in, followed as it scrolls.
    void followPage();
    // Where the header and the cells go in a content `width` wide.
    struct Geometry {
        int columns = 1, cell = 1, gap = 0, inner = 0, left = 0, top = 0;
        int headerLeft = 0, headerHeight = 0;
    };
    Geometry geometryAt(int width) const;
    // What a content's height depends on in a geometry.
    static qint64 shapeKey(const Geometry &g);
    // A row's height, measured with its live widget or one bound to it.
    int measure(int row, const QString &id, int kind, int width);
    // A row's height at a width other than the laid out one, nothing kept.
    int measureAt(int row, int width) const;
    // The rows' shared height at a cell width; 0 when each row has its own.
    int sharedHeight(int width) const;
    // A new widget for the row: made for it when embedded, else reused by kind.
    QWidget *widgetFor(int row, int kind);
    // The row's live widget, showing it as it stands: kept, taken back from
    // the rows that left, or new.
    QHash<QString, Live>::iterator liveFor(int row, const QString &id, bool byRow);
    void drop(const Live &live);
    void forgetLeftRows();
    void prepareSome();
    QStringList shownIds() const;
    void paintCells(const QRect &area);
    void setHovered(const std::optional<QString> &id);
    // A painted cell's row under a pointer event's place in the viewport.
    int paintedRowAt(QPoint viewportPos) const;
    // From the first row again, with room kept in the picture cache.
    void prepareAgain();
    // The rows on screen, and those of the overscan already bound or, with
    // `bindOverscan`, all of them.
    void placeVisible(bool bindOverscan = true);
    int heightOf(int row, int width);
    QString idOf(int row, bool *byRow = nullptr) const;
    // The model's id of a row, read from the model (idOf reads the kept ids).
    QString readId(int row, bool *byRow) const;
    void keepIdsInserted(int first, int last);
    void keepIdsRemoved(int first, int last);
    void forgetIds() { m_idsKnown = false; }
    // Reads every row's id unless the kept ones are in step with the model.
    void syncIds() const;
    int kindOf(int row) const;
    QWidget *take(int kind);
    void release(const QString &id);
    // What a row widget shows: its row's id, and whether it must be shown again.
    bool isDirty(const QObject *widget) const;
    void setDirty(QWidget *widget, bool dirty);
    QString boundId(const QObject *widget) const;
    // Deletes a row widget at the next turn (it may be the one whose button is being pressed).
    void discard(QWidget *widget);
    void dropHeights(int first, int last);
    void clearHeights();
    void forgetHeight(const QString &id);
    // Shows the row in a widget placed for it; its height is the measured one.
    void bindFresh(QWidget *w, int row);

    Delegate m_delegate;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    int m_idRole = Qt::UserRole + 1;
    Grid m_grid;
    int m_rowSpacing = 6;
    QMargins m_margins{0, 0, 0, 0};
    int m_maxWidth = 0;
    QWidget *m_content;
    QPointer<QWidget> m_header;

    // Layout of the last pass.
    int m_columns = 1;
    int m_cellWidth = 0;
    int m_left = 0;
    int m_top = 0;                 // where the rows start
    std::vector<int> m_lineTops;   // per line of cells
    std::vector<int> m_lineHeights;
    int m_measuredWidth = -1;
    QHash<QString, int> m_heights; // by row id, at m_measuredWidth
    // Counts clearings and removals in m_heights: a height kept with a row id
    // holds while it is unchanged.
    quint64 m_heightsRevision = 1;

    // Row ids by row, kept in step with the model's row signals: a search that
    // hides or shows rows by the thousand then reads ids of new rows only.
    // A row's height is kept beside its id too: a search that hides rows
    // by the thousand lays out the rest without a lookup by text for each.
    struct RowId {
        QString id;
        bool byRow = false; // no id role: the row number, read when asked
        int height = 0;
        quint64 heightRevision = 0; // m_heightsRevision when the height was kept
    };
    mutable std::vector<RowId> m_ids;
    mutable bool m_idsKnown = false;

    QHash<QString, Live> m_live; // by row id
    struct Bound {
        QString id;
        bool dirty = false;
    };
    QHash<const QObject *, Bound> m_bound; // by row widget, from its making to its deletion
    QHash<int, QList<QWidget *>> m_pool;
    QHash<int, QWidget *> m_measurers;
    static constexpr int prepareAhead = 60; // rows drawn ahead, in order
    QTimer m_prepare;
    int m_prepareAt = 0;
    bool m_keepLeftRows = false;
    std::optional<QString> m_hovered;
    int m_pressed = -1;
    QHash<QString, Live> m_leftRows; // rows that left, by id, while kept
    bool m_embedded = false;
    struct Scrolling {
        Qt::ScrollBarPolicy bar;
        Qt::FocusPolicy focus;
        QSizePolicy size;
    } m_saved{}; // a list's own scrolling, while it is embedded
    int m_limit = 0;
    QPointer<QAbstractScrollArea> m_page;
    QList<QMetaObject::Connection> m_pageConnections;
    int m_laidWidth = -1;   // the width of the last layout
    int m_laidHeight = 0;   // and the content's height at it
    qint64 m_laidShape = -1; // shapeKey of the last layout
    mutable QHash<qint64, int> m_heightsAt; // embedded: heights asked at other widths, by shape, until the rows change
    QStringList m_shownIds; // embedded: for rowsShown
    int m_rebinds = 0;
    QSet<QObject *> m_freshlyBound; // until the next turn of the event loop
    bool m_layoutPending = false;
    bool m_placing = false; // in relayout or placeVisible
    int m_created = 0;
};

} // namespace doduvadiv::app
