/*
 * Serves recipes as the rows of a flat Qt list from a copy of its own, with the search text of
 * each row worked out in advance. When built on a RecipeActions it repeats that object's resets,
 * removals and insertions on the copy; when built on a fixed list it connects to nothing. The copy
 * lets each change be framed by Qt's begin and end calls, although the source list has already
 * changed when its signal arrives.
 */
#include "model/recipes/RecipeListModel.h"

namespace doduvadiv {

RecipeListModel::RecipeListModel(RecipeActions *actions, RecipeActions::List which, QObject *parent)
    : QAbstractListModel(parent), m_actions(actions), m_which(which) {
    setRows(actions->list(which));
    connect(actions, &RecipeActions::listReset, this, [this](RecipeActions::List list) {
        if (list != m_which || !m_actions)
            return;
        beginResetModel();
        setRows(m_actions->list(m_which));
        endResetModel();
    });
    // The row number refers to the list before the removal, which is what m_rows still holds here.
    // Both vectors lose the same row, so an index means the same recipe in each.
    connect(actions, &RecipeActions::rowRemoved, this, [this](RecipeActions::List list, int row) {
        if (list != m_which || row < 0 || row >= int(m_rows.size()))
            return;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        m_search.erase(m_search.begin() + row);
        endRemoveRows();
    });
    // The source list already holds the new recipe at this row, while m_rows does not yet. A row
    // equal to the size is allowed and appends: with 3 rows, row 3 becomes the fourth.
    connect(actions, &RecipeActions::rowInserted, this, [this](RecipeActions::List list, int row) {
        if (list != m_which || !m_actions || row < 0 || row > int(m_rows.size()))
            return;
        beginInsertRows({}, row, row);
        const Recipe &added = m_actions->list(m_which)[size_t(row)];
        m_rows.insert(m_rows.begin() + row, added);
        m_search.insert(m_search.begin() + row, added.searchText());
        endInsertRows();
    });
}

RecipeListModel::RecipeListModel(std::vector<Recipe> fixed, QObject *parent) : QAbstractListModel(parent) {
    setRows(std::move(fixed));
}

// Rebuilds m_search along with the rows; data() indexes both with the same row, so they must keep
// the same length and order.
void RecipeListModel::setRows(std::vector<Recipe> rows) {
    m_rows = std::move(rows);
    m_search.clear();
    m_search.reserve(m_rows.size());
    for (const Recipe &r : m_rows)
        m_search.push_back(r.searchText());
}

// A valid parent is one of the rows, and rows of a flat list have no children.
int RecipeListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant RecipeListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Recipe &r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.title();
    case Qt::ToolTipRole:
        return r.blurb();
    case RecipeRole:
        return QVariant::fromValue(r);
    case IdRole:
        return r.id;
    case OriginRole:
        // Enums travel as int; RecipeFilterModel casts them back to the same types.
        return int(r.origin);
    case CategoryRole:
        return int(r.category);
    case SearchTextRole:
        return m_search[size_t(index.row())];
    default:
        return {};
    }
}

QHash<int, QByteArray> RecipeListModel::roleNames() const {
    return {{Qt::DisplayRole, "title"},
            {Qt::ToolTipRole, "blurb"},
            {RecipeRole, "recipe"},
            {IdRole, "id"},
            {OriginRole, "origin"},
            {CategoryRole, "category"},
            {SearchTextRole, "searchText"}};
}

} // namespace doduvadiv
