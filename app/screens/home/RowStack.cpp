/*
 * Keeps one widget per row id for the first rows of a model. Signals about the model's structure
 * run reconcile(), which compares the ids now in the model with the widgets held; dataChanged runs
 * refreshRows(), which turns to reconcile() when an id changed. m_widgets finds a widget by id and
 * m_order holds the ids as shown, so the two must stay in step.
 */
#include "screens/home/RowStack.h"

#include <QAbstractItemModel>
#include <QVBoxLayout>

namespace doduvadiv::app {

RowStack::RowStack(QAbstractItemModel *model, int idRole, int limit, Make make, Refresh refresh, QWidget *parent)
    : QWidget(parent), m_model(model), m_idRole(idRole), m_limit(limit), m_make(std::move(make)),
      m_refresh(std::move(refresh)), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto again = [this] { reconcile(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, again);
    connect(model, &QAbstractItemModel::rowsRemoved, this, again);
    connect(model, &QAbstractItemModel::rowsMoved, this, again);
    connect(model, &QAbstractItemModel::modelReset, this, again);
    connect(model, &QAbstractItemModel::layoutChanged, this, again);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { refreshRows(from.row(), to.row()); });
    reconcile();
}

QWidget *RowStack::widget(int index) const {
    return index >= 0 && index < m_order.size() ? m_widgets.value(m_order[index]) : nullptr;
}

QList<QWidget *> RowStack::widgets() const {
    QList<QWidget *> out;
    for (const QString &id : m_order)
        out << m_widgets.value(id);
    return out;
}

QString RowStack::idAt(int row) const { return m_model->index(row, 0).data(m_idRole).toString(); }

void RowStack::reconcile() {
    if (!m_model)
        return;
    // With a limit of 5 and 8 rows, 5 are shown; when one of them goes, the sixth moves up and
    // gets a widget. Ids must differ among these rows, since equal ids would share one widget.
    const int shown = std::min(m_limit, m_model->rowCount());
    QStringList next;
    for (int row = 0; row < shown; ++row)
        next << idAt(row);
    // Rows that left.
    for (auto it = m_widgets.begin(); it != m_widgets.end();) {
        if (next.contains(it.key())) {
            ++it;
            continue;
        }
        m_layout->removeWidget(it.value());
        // Deleted later because the change may have started in a handler of this very widget.
        it.value()->deleteLater();
        it = m_widgets.erase(it);
    }
    // New rows, and every row in its place.
    for (int row = 0; row < shown; ++row) {
        const QString &id = next[row];
        QWidget *w = m_widgets.value(id);
        if (!w) {
            w = m_make(row, this);
            ++m_made;
            m_widgets.insert(id, w);
        }
        // Going from a, b, c to c, a, b moves only c; a and b are then in place already.
        if (m_layout->indexOf(w) != row) {
            m_layout->removeWidget(w);
            m_layout->insertWidget(row, w);
        }
        w->show();
    }
    const bool changed = next != m_order;
    m_order = next;
    if (changed)
        Q_EMIT rowsShown();
}

void RowStack::refreshRows(int first, int last) {
    if (!m_model)
        return;
    // Rows past the limit have no widget and are skipped.
    for (int row = std::max(0, first); row <= last && row < m_order.size(); ++row) {
        // A row whose identity changed in place is a new row.
        if (idAt(row) != m_order[row]) {
            reconcile();
            return;
        }
        m_refresh(m_widgets.value(m_order[row]), row);
        ++m_refreshed;
    }
}

} // namespace doduvadiv::app
