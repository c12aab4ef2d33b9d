#pragma once

#include "model/recipes/RecipeActions.h"

#include <QAbstractListModel>
#include <QPointer>
#include <vector>

Q_DECLARE_METATYPE(doduvadiv::Recipe)

namespace doduvadiv {

// One list of recipes as rows: the user's own or the team's, following the
// row signals of `RecipeActions`, or a fixed list (the built-in library).
// Main thread.
class RecipeListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { RecipeRole = Qt::UserRole + 1, IdRole, OriginRole, CategoryRole, SearchTextRole };

    RecipeListModel(RecipeActions *actions, RecipeActions::List which, QObject *parent = nullptr);
    explicit RecipeListModel(std::vector<Recipe> fixed, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const Recipe &recipe(int row) const { return m_rows[size_t(row)]; }
    // The recipe behind any index over these rows (a proxy's too).
    static Recipe recipeAt(const QModelIndex &index) { return index.data(RecipeRole).value<Recipe>(); }

private:
    QPointer<RecipeActions> m_actions;
    RecipeActions::List m_which = RecipeActions::List::Mine;
    void setRows(std::vector<Recipe> rows);

    std::vector<Recipe> m_rows;
    std::vector<QString> m_search; // Recipe::searchText of each row
};

} // namespace doduvadiv
