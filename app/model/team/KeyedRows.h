#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

namespace doduvadiv {

// A list of records with an identity, as the screens' list views read it.
// The owner hands every new list to `update`, which turns the difference into
// row signals keyed by identity: removed rows, inserted rows and changed rows
// each get their own; a list equal to the current one emits nothing, so a
// periodic reload that brings nothing new repaints nothing. Rows that moved
// reset the list. The model keeps its own copy, so views never see a row out
// of step with the signals. Main thread.
template <typename T>
class KeyedRows : public QAbstractListModel {
public:
    using Key = std::function<QString(const T &)>;
    using Display = std::function<QString(const T &)>;
    static constexpr int RecordRole = Qt::UserRole + 1; // the row's identity

    KeyedRows(Key key, Display display, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_key(std::move(key)), m_display(std::move(display)) {}

    const std::vector<T> &rows() const { return m_rows; }

    void update(const std::vector<T> &next) {
        if (next == m_rows)
            return;
        QSet<QString> nextKeys;
        for (const T &item : next)
            nextKeys.insert(m_key(item));
        if (qsizetype(nextKeys.size()) != qsizetype(next.size())) {
            reset(next); // identities repeat: no row can be told apart
            return;
        }
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            if (nextKeys.contains(m_key(m_rows[size_t(i)])))
                continue;
            beginRemoveRows(QModelIndex(), i, i);
            m_rows.erase(m_rows.begin() + i);
            endRemoveRows();
        }
        // What stays must keep its order; else the list starts over.
        size_t at = 0;
        for (const T &item : next)
            if (at < m_rows.size() && m_key(item) == m_key(m_rows[at]))
                ++at;
        if (at != m_rows.size()) {
            reset(next);
            return;
        }
        for (size_t i = 0; i < next.size(); ++i) {
            if (i >= m_rows.size() || m_key(m_rows[i]) != m_key(next[i])) {
                beginInsertRows(QModelIndex(), int(i), int(i));
                m_rows.insert(m_rows.begin() + qsizetype(i), next[i]);
                endInsertRows();
            } else if (!(m_rows[i] == next[i])) {
                m_rows[i] = next[i];
                const QModelIndex index = this->index(int(i));
                Q_EMIT dataChanged(index, index);
            }
        }
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        const T &item = m_rows[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return m_display(item);
        if (role == RecordRole)
            return m_key(item);
        return {};
    }
    QHash<int, QByteArray> roleNames() const override {
        return {{Qt::DisplayRole, "display"}, {RecordRole, "id"}};
    }

private:
    void reset(const std::vector<T> &next) {
        beginResetModel();
        m_rows = next;
        endResetModel();
    }

    Key m_key;
    Display m_display;
    std::vector<T> m_rows;
};

} // namespace doduvadiv
