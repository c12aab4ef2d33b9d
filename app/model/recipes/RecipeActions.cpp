#include "model/recipes/RecipeActions.h"

#include "model/Observable.h"
#include "model/team/AccountSession.h"
#include "model/team/TeamState.h"

#include "learning/RecipeStore.h"
#include "team/AccountClient.h"
#include "team/TeamRecipes.h"

#include <QCollator>
#include <QDir>
#include <QPointer>
#include <algorithm>

namespace doduvadiv {

RecipeActions::RecipeActions(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

QString RecipeActions::storePath() const { return QDir(m_n.folder).filePath(QStringLiteral("recipes.json")); }

void RecipeActions::loadMyRecipes() { assignObservable(this, m_mine, RecipeStore(storePath()).all(), &RecipeActions::myRecipesChanged); }

void RecipeActions::setTeam(std::vector<Recipe> recipes) {
    assignObservable(this, m_team, std::move(recipes), &RecipeActions::teamRecipesChanged);
}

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
    std::vector<Recipe> kept = m_team;
    std::erase_if(kept, [&](const Recipe &r) { return r.id == recipe.id; });
    setTeam(std::move(kept));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> RecipeActions::shareRecipe(Recipe recipe) {
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!m_n.account->signedIn() || !team)
        co_return tr("Open a team workspace to share recipes.");
    // Own and built-in recipes go as new team recipes; the user's copy stays.
    const std::optional<QString> updating =
        recipe.origin == Recipe::Origin::Team ? std::optional<QString>(recipe.id) : std::nullopt;
    QPointer<RecipeActions> self(this);
    Recipe shared;
    try {
        shared = co_await Recipes::shareWithTeam(std::move(recipe), updating, *team, m_n.account->token());
    } catch (const std::exception &error) {
        co_return AccountClient::message(error);
    }
    if (!self)
        co_return std::nullopt;
    std::vector<Recipe> list = m_team;
    std::erase_if(list, [&](const Recipe &r) { return r.id == shared.id; });
    list.push_back(std::move(shared));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(),
                     [&](const Recipe &a, const Recipe &b) { return collator.compare(a.name, b.name) < 0; });
    setTeam(std::move(list));
    co_return std::nullopt;
}

QCoro::Task<void> RecipeActions::loadTeamRecipes() {
    if (m_n.demo)
        co_return;
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!m_n.account->signedIn() || !team) {
        setTeam({});
        co_return;
    }
    QPointer<RecipeActions> self(this);
    std::vector<Recipe> loaded;
    try {
        loaded = co_await Recipes::team(*team, m_n.account->token());
    } catch (const std::exception &) {
        co_return;
    }
    // A sign-out or a team switch meanwhile: this answer is not the team's now.
    if (!self || !m_n.account->signedIn() || m_n.teams->activeTeamID() != team)
        co_return;
    setTeam(std::move(loaded));
}

} // namespace doduvadiv
