/*
 * Decides which rows of a shared source model one grid shows. The setters store the tab, the
 * category and the search and ask Qt to filter again only when the value used for filtering
 * changed; Qt then calls filterAcceptsRow for the rows, which reads their roles and leaves the tab
 * and category rules to inGrid.
 */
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

// Compares against rawValue of each tab, so the stored names are written in one place and both
// directions stay in step.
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
    // The text is kept as typed even when its query stays the same, so search() returns what was
    // set while the rows are not filtered again.
    m_search = search;
    const QString query = Recipe::query(search);
    if (query == m_query)
        return;
    m_query = query;
    invalidateFilter();
}

// Reads the row through RecipeListModel's roles and not through its class, so a source that passes
// these roles on works as well. The search text is fetched only for rows that passed the tab and
// category.
bool RecipeFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return inGrid(Recipe::Origin(row.data(RecipeListModel::OriginRole).toInt()),
                  Recipe::Category(row.data(RecipeListModel::CategoryRole).toInt())) &&
           Recipe::matchesQuery(row.data(RecipeListModel::SearchTextRole).toString(), m_query);
}

// On Discover with no category, a built-in recipe shows in Library and an own or team one in Own.
// With Sales picked, Library keeps the built-in Sales recipes and Own is empty. On the other two
// tabs the category has no effect and Library is empty.
bool RecipeFilterModel::inGrid(Recipe::Origin origin, Recipe::Category category) const {
    const bool builtIn = origin == Recipe::Origin::BuiltIn;
    switch (m_tab) {
    case Tab::Discover:
        // The own-and-team grid only while no category narrows the library.
        return m_section == Section::Library ? builtIn && (!m_category || category == *m_category)
                                             : !builtIn && !m_category;
    case Tab::Mine:
        return m_section == Section::Own && origin == Recipe::Origin::Mine;
    case Tab::Team:
        break;
    }
    return m_section == Section::Own && origin == Recipe::Origin::Team;
}

} // namespace doduvadiv
