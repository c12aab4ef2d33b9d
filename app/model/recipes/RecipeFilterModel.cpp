#include "model/recipes/RecipeFilterModel.h"

#include "model/recipes/RecipeListModel.h"

namespace doduvadiv {

QString RecipeFilterModel::rawValue(Tab tab) {
    switch (tab) {
    case Tab::Discover:
        return QStringLiteral("discover");
    case Tab::Mine:
        return QStringLiteral("mine");
    case Tab::Team:
        break;
    }
    return QStringLiteral("team");
}

RecipeFilterModel::Tab RecipeFilterModel::tabFrom(const QString &raw) {
    for (Tab t : {Tab::Discover, Tab::Mine, Tab::Team})
        if (rawValue(t) == raw)
            return t;
    return Tab::Discover;
}

RecipeFilterModel::RecipeFilterModel(QAbstractItemModel *all, Section section, QObject *parent)
    : QSortFilterProxyModel(parent), m_section(section) {
    setSourceModel(all);
}

void RecipeFilterModel::setTab(Tab tab) {
    if (tab == m_tab)
        return;
    m_tab = tab;
    invalidateFilter();
}

void RecipeFilterModel::setCategory(const std::optional<Recipe::Category> &category) {
    if (category == m_category)
        return;
    m_category = category;
    invalidateFilter();
}

void RecipeFilterModel::setSearch(const QString &search) {
    if (search == m_search)
        return;
    m_search = search;
    invalidateFilter();
}

bool RecipeFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    return accepts(RecipeListModel::recipeAt(sourceModel()->index(sourceRow, 0, sourceParent)));
}

bool RecipeFilterModel::accepts(const Recipe &recipe) const {
    const bool builtIn = recipe.origin == Recipe::Origin::BuiltIn;
    bool inGrid = false;
    switch (m_tab) {
    case Tab::Discover:
        // The own-and-team grid only while no category narrows the library.
        inGrid = m_section == Section::Library ? builtIn && (!m_category || recipe.category == *m_category)
                                               : !builtIn && !m_category;
        break;
    case Tab::Mine:
        inGrid = m_section == Section::Own && recipe.origin == Recipe::Origin::Mine;
        break;
    case Tab::Team:
        inGrid = m_section == Section::Own && recipe.origin == Recipe::Origin::Team;
        break;
    }
    return inGrid && recipe.matches(m_search);
}

} // namespace doduvadiv
