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
// row signals keyed by identity: each run of neighbouring removed or inserted
// rows gets one signal (a first load of hundreds is one insert, not hundreds
// that each set every listener to work), each changed row its own; a list
// equal to the current one emits nothing, so a periodic reload that brings
// nothing new repaints nothing. Rows that moved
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
        nextKeys.reserve(qsizetype(next.size()));
        for (const T &item : next)
            nextKeys.insert(m_key(item));
        if (qsizetype(nextKeys.size()) != qsizetype(next.size())) {
            reset(next); // identities repeat: no row can be told apart
            return;
        }
        for (int last = int(m_rows.size()) - 1; last >= 0;) {
            if (nextKeys.contains(m_key(m_rows[size_t(last)]))) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !nextKeys.contains(m_key(m_rows[size_t(first - 1)])))
                --first;
            beginRemoveRows(QModelIndex(), first, last);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            endRemoveRows();
            last = first - 1;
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
        for (size_t i = 0; i < next.size();) {
            if (i < m_rows.size() && m_key(m_rows[i]) == m_key(next[i])) {
                if (!(m_rows[i] == next[i])) {
                    m_rows[i] = next[i];
                    const QModelIndex index = this->index(int(i));
                    Q_EMIT dataChanged(index, index);
                }
                ++i;
                continue;
            }
            // New rows up to the next one that stays (kept rows come in order).
            size_t end = i + 1;
            if (i < m_rows.size()) {
                const QString stays = m_key(m_rows[i]);
                while (end < next.size() && m_key(next[end]) != stays)
                    ++end;
            } else {
                end = next.size();
            }
            beginInsertRows(QModelIndex(), int(i), int(end - 1));
            m_rows.insert(m_rows.begin() + qsizetype(i), next.begin() + qsizetype(i), next.begin() + qsizetype(end));
            endInsertRows();
            i = end;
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
