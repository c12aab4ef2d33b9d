#pragma once

#include "learning/Recipe.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

class AccountSession;
class TeamState;

// The two recipe lists of the workspace: the user's own ("recipes.json",
// replaced whole by a fresh read after each change) and the active team's
// shared ones (replaced by a load, edited in place after a share or delete).
// Delete and share answer the text to show, none when done. Main thread.
class RecipeActions : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        const AccountSession *account;
        const TeamState *teams;
        QString folder; // the workspace's, for "recipes.json"
        bool demo = false;
    };

    explicit RecipeActions(Neighbours neighbours, QObject *parent = nullptr);

    const std::vector<Recipe> &myRecipes() const { return m_mine; }
    const std::vector<Recipe> &teamRecipes() const { return m_team; }

    // Reads "recipes.json" again.
    void loadMyRecipes();
    QCoro::Task<std::optional<QString>> deleteRecipe(Recipe recipe);
    QCoro::Task<std::optional<QString>> shareRecipe(Recipe recipe);
    // The active team's recipes in the server's order; emptied without an
    // account or team; a failed load keeps the list, silently.
    QCoro::Task<void> loadTeamRecipes();

Q_SIGNALS:
    void myRecipesChanged();
    void teamRecipesChanged();

private:
    QString storePath() const;
    void setTeam(std::vector<Recipe> recipes);

    Neighbours m_n;
    std::vector<Recipe> m_mine;
    std::vector<Recipe> m_team;
};

} // namespace doduvadiv
