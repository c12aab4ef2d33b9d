#pragma once

#include "learning/Recipe.h"

#include <QSortFilterProxyModel>
#include <optional>

namespace doduvadiv {

// The recipes one grid of the recipes page shows, in their list's order: by
// tab, category and search text over the rows of all recipes (own, team,
// built in). `Own` is the grid of the user's and the team's recipes,
// `Library` the built-in one. Main thread.
class RecipeFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    enum class Tab { Discover, Mine, Team };
    enum class Section { Own, Library };

    static inline const QString tabKey = QStringLiteral("recipesTab");
    static inline const QString categoryKey = QStringLiteral("recipesCategory");
    static QString rawValue(Tab tab);
    // Any other text reads as the default, Discover.
    static Tab tabFrom(const QString &raw);

    RecipeFilterModel(QAbstractItemModel *all, Section section, QObject *parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    // None for all categories.
    const std::optional<Recipe::Category> &category() const { return m_category; }
    void setCategory(const std::optional<Recipe::Category> &category);
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);

    // Whether the cards of this grid start their byline with the category.
    bool showsCategory() const { return m_section == Section::Library && !m_category; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool inGrid(Recipe::Origin origin, Recipe::Category category) const;

    Section m_section;
    Tab m_tab = Tab::Discover;
    std::optional<Recipe::Category> m_category;
    QString m_search;
    QString m_query; // Recipe::query of the search
};

} // namespace doduvadiv
