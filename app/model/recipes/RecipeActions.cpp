/*
 * Keeps two recipe lists in memory and carries each edit from its backing place to the views: own
 * recipes go to a local file that is read again afterwards, team recipes go to the server and the
 * list is patched once it has answered. Coroutines that wait for the server hold a QPointer to the
 * object and check it before they touch a member again. Two counters tell a team load whether its
 * answer still counts: m_teamLoads grows with each load sent, m_teamEdits with each share or
 * delete that succeeded.
 */
#include "model/recipes/RecipeActions.h"

#include "model/settings/AppSettings.h"
#include "model/workspace/Presenters.h"
#include "model/kit/Observable.h"
#include "model/workspace/AccountSession.h"
#include "model/workspace/ActiveTeam.h"

#include "learning/RecipeStore.h"
#include "team/AccountClient.h"
#include "team/TeamRecipes.h"

#include <QCollator>
#include <QDir>
#include <QPointer>
#include <algorithm>

namespace doduvadiv {

namespace {
// Recipes that read the customer calls run over every company's meetings.
bool acrossCustomers(const Recipe &recipe) {
    return recipe.category == Recipe::Category::Customers || recipe.category == Recipe::Category::Sales ||
           recipe.category == Recipe::Category::Product;
}
} // namespace

RecipeActions::RecipeActions(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

QString RecipeActions::storePath() const { return QDir(m_n.workspace.folder).filePath(QStringLiteral("recipes.json")); }

void RecipeActions::loadMyRecipes() {
    if (assignObservable(this, m_mine, RecipeStore(storePath()).all(), &RecipeActions::myRecipesChanged))
        Q_EMIT listReset(List::Mine);
}

void RecipeActions::showRecipes(std::vector<Recipe> mine, std::vector<Recipe> team) {
    if (assignObservable(this, m_mine, std::move(mine), &RecipeActions::myRecipesChanged))
        Q_EMIT listReset(List::Mine);
    setTeam(std::move(team));
}

// Replaces the whole team list; listReset goes out only when assignObservable returns true, so
// views are not rebuilt for nothing.
void RecipeActions::setTeam(std::vector<Recipe> recipes) {
    if (assignObservable(this, m_team, std::move(recipes), &RecipeActions::teamRecipesChanged))
        Q_EMIT listReset(List::Team);
}

// Walks from the last row to the first, so that erasing a row does not shift the ones still to be
// checked. Each row is announced after its erase, with the index it had. teamRecipesChanged is
// left to the caller, which may have more to change first.
void RecipeActions::removeTeam(const QString &id) {
    for (int row = int(m_team.size()) - 1; row >= 0; --row)
        if (m_team[size_t(row)].id == id) {
            m_team.erase(m_team.begin() + row);
            Q_EMIT rowRemoved(List::Team, row);
        }
}

// Built-in recipes are left as they are, own ones go from the file at once, and team ones wait for
// the server. The team list stays untouched when the server call throws, and the error text is
// returned.
QCoro::Task<std::optional<QString>> RecipeActions::deleteRecipe(Recipe recipe) {
    switch (recipe.origin) {
    case Recipe::Origin::BuiltIn:
        co_return std::nullopt;
    case Recipe::Origin::Mine:
        RecipeStore(storePath()).remove(recipe.id);
        loadMyRecipes();
        co_return std::nullopt;
    case Recipe::Origin::Team:
        break;
    }
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!team)
        co_return std::nullopt;
    QPointer<RecipeActions> self(this);
    try {
        co_await Recipes::deleteTeam(recipe.id, *team, m_n.account->token());
    } catch (const std::exception &error) {
        co_return AccountClient::message(error);
    }
    if (!self)
        co_return std::nullopt;
    // Counted even when the recipe is not in the list: a load sent before the delete may still
    // carry it and would bring it back.
    ++m_teamEdits;
    // removeTeam returns nothing, so the size tells whether a row went.
    const size_t before = m_team.size();
    removeTeam(recipe.id);
    if (m_team.size() != before)
        Q_EMIT teamRecipesChanged();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> RecipeActions::shareRecipe(Recipe recipe) {
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!m_n.account->signedIn() || !team)
        co_return tr("Open a team workspace to share recipes.");
    // Own and built-in recipes go as new team recipes; the user's copy stays.
    const std::optional<QString> updating =
        recipe.origin == Recipe::Origin::Team ? std::optional<QString>(recipe.id) : std::nullopt;
    // The updating id was copied out before this point because the recipe is moved into the call
    // below.
    QPointer<RecipeActions> self(this);
    Recipe shared;
    try {
        shared = co_await Recipes::shareWithTeam(std::move(recipe), updating, *team, m_n.account->token());
    } catch (const std::exception &error) {
        co_return AccountClient::message(error);
    }
    if (!self)
        co_return std::nullopt;
    ++m_teamEdits;
    // An updated recipe leaves its old row first, since a new name may sort it elsewhere; for a
    // new one this does nothing.
    removeTeam(shared.id);
    // Works out whether one inserted row is enough. With Alpha and Delta kept and Beta shared, the
    // sorted list is Alpha, Beta, Delta; without row 1 it equals the kept list, so row 1 is
    // announced. With Delta before Alpha the rest differs, and the whole list is reset.
    const std::vector<Recipe> kept = m_team;
    std::vector<Recipe> sorted = kept;
    sorted.push_back(shared);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The shared recipe was added last and the sort is stable, so it lands behind recipes whose
    // names compare equal.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Recipe &a, const Recipe &b) { return collator.compare(a.name, b.name) < 0; });
    const auto at = std::find_if(sorted.begin(), sorted.end(), [&](const Recipe &r) { return r.id == shared.id; });
    const int row = int(at - sorted.begin());
    std::vector<Recipe> others = sorted;
    others.erase(others.begin() + row);
    if (others == kept) {
        // Only the new entry moves in: one row, the others stay put.
        m_team.insert(m_team.begin() + row, std::move(shared));
        Q_EMIT rowInserted(List::Team, row);
        Q_EMIT teamRecipesChanged();
    } else {
        // A list loaded in the server's order is sorted now as a whole.
        m_team = std::move(sorted);
        Q_EMIT teamRecipesChanged();
        Q_EMIT listReset(List::Team);
    }
    co_return std::nullopt;
}

// The demo's lists stay as they were given. Without an account or a team the list is emptied at
// once, with no server call.
QCoro::Task<void> RecipeActions::loadTeamRecipes() {
    if (m_n.workspace.demo)
        co_return;
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!m_n.account->signedIn() || !team) {
        setTeam({});
        co_return;
    }
    QPointer<RecipeActions> self(this);
    // Both numbers are compared again after the wait. If load 1 is still out when load 2 starts,
    // m_teamLoads is 2 and the answer to load 1 is dropped, whichever arrives first.
    const quint64 load = ++m_teamLoads;
    const quint64 edits = m_teamEdits;
    std::vector<Recipe> loaded;
    try {
        loaded = co_await Recipes::team(*team, m_n.account->token());
    } catch (const std::exception &) {
        co_return;
    }
    // A sign-out or a team switch meanwhile: this answer is not the team's now;
    // a newer load or a share or delete since knows better.
    if (!self || !m_n.account->signedIn() || m_n.teams->activeTeamID() != team || load != m_teamLoads ||
        edits != m_teamEdits)
        co_return;
    setTeam(std::move(loaded));
}

// The file is read again after a failed save too, so the list shows what the file holds and not
// what was meant to be stored.
std::optional<QString> RecipeActions::saveRecipe(const Recipe &recipe) {
    QString failure;
    const bool saved = RecipeStore(storePath()).save(recipe, &failure);
    loadMyRecipes();
    if (saved)
        return std::nullopt;
    return tr("Couldn't save the recipe: %1").arg(failure);
}

QCoro::Task<std::optional<QString>> RecipeActions::saveFromEditor(Recipe recipe, bool share) {
    const bool team = recipe.origin == Recipe::Origin::Team;
    if (team || share) {
        QPointer<RecipeActions> self(this);
        // Shares a copy, because the recipe is still needed for the local save below.
        const std::optional<QString> problem = co_await shareRecipe(recipe);
        if (problem || team || !self)
            co_return problem;
    }
    co_return saveRecipe(recipe);
}

AccountActions::Request RecipeActions::runRequest(const Recipe &recipe, const Company *company,
                                                  const std::vector<Company> &all) {
    static const std::vector<Company> none;
    // The name serves both the prompt and the display: a recipe titled Risks run for Acme shows as
    // "Risks · Acme", without a company just as "Risks".
    const std::optional<QString> name = company ? std::optional<QString>(company->name()) : std::nullopt;
    return AccountActions::Request{
        .prompt = recipe.request(name),
        .display = name ? recipe.title() + QStringLiteral(" · ") + *name : recipe.title(),
        .contextIDs = AccountActions::contextIDs(company, company || acrossCustomers(recipe) ? all : none),
    };
}

void RecipeActions::runRecipe(const Recipe &recipe, const std::optional<Company> &company) {
    m_n.workspace.settings->markFirstRun(QStringLiteral("recipe"));
    m_n.mainWindow->show(std::nullopt);
    static const std::vector<Company> none;
    // The customer companies are asked for only when no company was picked and the category reads
    // across them; otherwise an empty list goes along.
    const bool needsAll = !company && acrossCustomers(recipe);
    const AccountActions::Request request =
        runRequest(recipe, company ? &*company : nullptr, needsAll ? m_n.accounts->customerCompanies() : none);
    Q_EMIT askWanted(request);
}

} // namespace doduvadiv
