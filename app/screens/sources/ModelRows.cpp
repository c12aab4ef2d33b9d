/*
 * Keeps a list of widgets in step with the top-level rows of an item model and places them by
 * hand, without a QLayout. Model signals lead to insert, remove or reset, which edit m_widgets and
 * end in changed, which announces a new size and places everything. Index n in m_widgets stands
 * for model row n, and the update callback relies on that. One function, place, both measures and
 * moves, so the reported height and the real layout agree.
 */
#include "screens/sources/ModelRows.h"

#include <QAbstractItemModel>
#include <QEvent>

namespace doduvadiv::app {

ModelRows::ModelRows(QAbstractItemModel *model, Make make, Update update, int minColumnWidth, int spacing,
                     QWidget *parent)
    : QWidget(parent), m_model(model), m_make(std::move(make)), m_update(std::move(update)),
      m_minColumn(minColumnWidth), m_spacing(spacing) {
    // Never taller than its rows: spare room stays below the list.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                // Child rows of a tree model have a valid parent and get no widget.
                if (!parent.isValid())
                    insert(first, last);
            });
    // Runs before the model drops the rows, so the numbers still match the widgets' positions.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (!parent.isValid())
                    remove(first, last);
            });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // The size check keeps a range that reaches past the known widgets from reading outside
        // the list. Nothing is placed here: a widget whose size changes asks for that through
        // LayoutRequest.
        for (int row = from.row(); row <= to.row() && row < m_widgets.size(); ++row)
            m_update(m_widgets[row], row);
    });
    connect(model, &QAbstractItemModel::modelReset, this, &ModelRows::reset);
    // A new order gives no simple mapping from old rows to new ones, so all widgets are made again
    // and any state kept inside them is lost.
    connect(model, &QAbstractItemModel::layoutChanged, this, &ModelRows::reset);
    connect(model, &QAbstractItemModel::rowsMoved, this, &ModelRows::reset);
    // Picks up rows the model already had before the signals were connected.
    reset();
}

void ModelRows::insert(int first, int last) {
    for (int row = first; row <= last; ++row) {
        QWidget *widget = m_make(row, this);
        m_widgets.insert(row, widget);
        // A child made after its parent is on screen stays hidden until shown.
        widget->show();
    }
    changed();
}

void ModelRows::remove(int first, int last) {
    // Goes from the last row down so that taking one out does not shift those still to be taken.
    for (int row = last; row >= first && row < m_widgets.size(); --row) {
        QWidget *widget = m_widgets.takeAt(row);
        // Deletion waits for the event loop, so without this the dropped row would stay visible
        // where it was.
        widget->hide();
        // Later: the row may be the one whose button is being pressed.
        widget->deleteLater();
    }
    changed();
}

void ModelRows::reset() {
    if (!m_widgets.isEmpty())
        remove(0, int(m_widgets.size()) - 1);
    if (m_model && m_model->rowCount() > 0)
        insert(0, m_model->rowCount() - 1);
    else
        changed();
}

void ModelRows::changed() {
    updateGeometry();
    place(width(), true);
}

int ModelRows::columnsFor(int width) const {
    if (m_minColumn <= 0)
        return 1;
    // n columns need n minimum widths but only n - 1 gaps, hence the extra spacing on top. With a
    // minimum of 200 and spacing 8, a width of 616 gives 624 / 208 = 3 columns. A width below one
    // column still gives 1.
    return std::max(1, (width + m_spacing) / (m_minColumn + m_spacing));
}

// Each line is as tall as its tallest widget, and all its widgets get that height. With two
// columns, spacing 8 and heights 40, 60 and 50, the second line starts at 68 and the result is
// 118, because the gap after the last line is taken off. With `move` false nothing is touched, so
// size queries can call it freely.
int ModelRows::place(int width, bool move) const {
    const int columns = columnsFor(width);
    const int columnWidth = std::max(1, (width - (columns - 1) * m_spacing) / columns);
    int y = 0;
    for (qsizetype first = 0; first < m_widgets.size(); first += columns) {
        int rowHeight = 0;
        for (qsizetype n = first; n < std::min<qsizetype>(first + columns, m_widgets.size()); ++n) {
            const QWidget *w = m_widgets[n];
            rowHeight = std::max(rowHeight, w->hasHeightForWidth() ? w->heightForWidth(columnWidth)
                                                                   : w->sizeHint().height());
        }
        if (move)
            for (qsizetype n = first; n < std::min<qsizetype>(first + columns, m_widgets.size()); ++n)
                m_widgets[n]->setGeometry(int(n - first) * (columnWidth + m_spacing), y, columnWidth, rowHeight);
        y += rowHeight + m_spacing;
    }
    return m_widgets.isEmpty() ? 0 : y - m_spacing;
}

int ModelRows::heightForWidth(int width) const { return place(width, false); }

QSize ModelRows::sizeHint() const {
    // A grid asks for two columns, for example 408 for a minimum of 200 and spacing 8. A list asks
    // for its widest row.
    int width = m_minColumn > 0 ? 2 * m_minColumn + m_spacing : 0;
    for (const QWidget *w : m_widgets)
        width = std::max(width, m_minColumn > 0 ? 0 : w->sizeHint().width());
    return {width, place(std::max(width, this->width()), false)};
}

QSize ModelRows::minimumSizeHint() const { return {m_minColumn, 0}; }

void ModelRows::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

bool ModelRows::event(QEvent *event) {
    // A row that grew or shrank (a chip came or went) places the others again.
    if (event->type() == QEvent::LayoutRequest)
        changed();
    return QWidget::event(event);
}

} // namespace doduvadiv::app
