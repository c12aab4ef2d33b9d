#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractItemModel;
class QVBoxLayout;

namespace doduvadiv::app {

// The first rows of an item model as a column of row widgets, one per row
// identity: a changed row refreshes only its widget, an inserted or removed
// row adds or takes away only its widget, so the others keep their state
// (hover, expanded, focus). Main thread.
class RowStack : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget *(int row, QWidget *parent)>;
    using Refresh = std::function<void(QWidget *widget, int row)>;

    RowStack(QAbstractItemModel *model, int idRole, int limit, Make make, Refresh refresh, QWidget *parent = nullptr);

    int count() const { return int(m_order.size()); }
    QWidget *widget(int index) const;
    // The row widgets, top first.
    QList<QWidget *> widgets() const;
    // Widgets made and refreshed so far (tests and benchmarks).
    int made() const { return m_made; }
    int refreshed() const { return m_refreshed; }

Q_SIGNALS:
    // The rows shown changed (count or order).
    void rowsShown();

private:
    void reconcile();
    void refreshRows(int first, int last);
    QString idAt(int row) const;

    QPointer<QAbstractItemModel> m_model;
    int m_idRole;
    int m_limit;
    Make m_make;
    Refresh m_refresh;
    QVBoxLayout *m_layout;
    QHash<QString, QWidget *> m_widgets;
    QStringList m_order;
    int m_made = 0;
    int m_refreshed = 0;
};

} // namespace doduvadiv::app
