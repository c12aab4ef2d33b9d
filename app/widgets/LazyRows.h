#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QScrollArea>
#include <functional>
#include <vector>

class QAbstractItemModel;

namespace doduvadiv::app {

// A scrolling column (or grid) over an item model that keeps real widgets only
// for the rows that meet the viewport plus one screen of overscan. A row
// keeps its widget while it stays near the viewport, found again by the row's
// id, so its own state (hover, expanded) survives model signals; widgets of
// rows that scroll away are reused for rows that scroll in. Heights are asked
// of one measuring widget per kind and cached per row id and width. An
// optional header widget scrolls above the rows. Main thread.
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
        // Brings the row's widget's own state back to a new row's (hover…) when reused.
        std::function<void(QWidget *widget)> recycle;
    };
    struct Grid {
        int minCell = 0; // 0: one full-width column
        int maxCell = 0; // 0: no limit
        int spacing = 16;
    };

    LazyRows(Delegate delegate, QWidget *parent = nullptr);
    ~LazyRows() override;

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
    // Where a row sits in the content (its cell).
    QRect rowRect(int row) const;
    void scrollToRow(int row);
    // Lays out now instead of at the next turn of the event loop.
    void layoutNow();
    // A layout is due at the next turn of the event loop.
    bool layoutPending() const { return m_layoutPending; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Live {
        QWidget *widget = nullptr;
        int kind = 0;
        bool byRow = false; // no id role: the id is the row number
    };
    void scheduleLayout();
    void relayout();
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
    QHash<int, QList<QWidget *>> m_pool;
    QHash<int, QWidget *> m_measurers;
    QSet<QObject *> m_freshlyBound; // until the next turn of the event loop
    bool m_layoutPending = false;
    bool m_placing = false; // in relayout or placeVisible
    int m_created = 0;
};

} // namespace doduvadiv::app
