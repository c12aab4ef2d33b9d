#pragma once

#include "model/workspace/Workspace.h"
#include "model/accounts/AccountActions.h"

#include "learning/Recipe.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

class AccountSession;
class ActiveTeam;
class AppSettings;
class MainWindowPresenter;

// The two recipe lists of the workspace: the user's own ("recipes.json",
// replaced whole by a fresh read after each change) and the active team's
// shared ones (replaced by a load, edited in place after a share or delete).
// Delete and share answer the text to show, none when done; every change of
// a list is announced row by row for its item model. Running a recipe asks it
// in a fresh Ask conversation. Main thread.
class RecipeActions : public QObject {
    Q_OBJECT

public:
    enum class List { Mine, Team };
    using Company = CustomerCalls::Company;

    struct Neighbours {
        Workspace workspace;
        const AccountSession *account;
        const ActiveTeam *teams;      // the getting-started step
        AccountActions *accounts;   // the customer companies of a run across them
        MainWindowPresenter *mainWindow; // the workspace's, for "recipes.json"
    };

    explicit RecipeActions(Neighbours neighbours, QObject *parent = nullptr);

    const std::vector<Recipe> &myRecipes() const { return m_mine; }
    const std::vector<Recipe> &teamRecipes() const { return m_team; }
    const std::vector<Recipe> &list(List which) const { return which == List::Mine ? m_mine : m_team; }

    // Reads "recipes.json" again.
    void loadMyRecipes();
    // Both lists as given, in memory only (the demo's).
    void showRecipes(std::vector<Recipe> mine, std::vector<Recipe> team);
    QCoro::Task<std::optional<QString>> deleteRecipe(Recipe recipe);
    QCoro::Task<std::optional<QString>> shareRecipe(Recipe recipe);
    // The active team's recipes in the server's order; emptied without an
    // account or team; a failed load keeps the list, silently. Only the
    // newest load applies, and none that began before a share or delete.
    QCoro::Task<void> loadTeamRecipes();

    // Stores the recipe as the user's own and reads the file again; the text
    // to show when the file could not be written.
    std::optional<QString> saveRecipe(const Recipe &recipe);
    // The editor's save: a team recipe is updated on the server only; an own
    // one is shared first when asked (nothing is stored when that fails),
    // then stored.
    QCoro::Task<std::optional<QString>> saveFromEditor(Recipe recipe, bool share);

    // What running a recipe hands to the Ask entry: the recipe's request, its
    // title (" · " and the company's name with one) and the meetings: the
    // company's, or for customer, sales and product recipes every company's.
    static AccountActions::Request runRequest(const Recipe &recipe, const Company *company,
                                              const std::vector<Company> &all);
    // Marks the getting-started step, starts a fresh Ask conversation on the
    // shown main window and asks the recipe there.
    void runRecipe(const Recipe &recipe, const std::optional<Company> &company = std::nullopt);

Q_SIGNALS:
    // A run to ask in a fresh conversation (the model hands it to Ask).
    void askWanted(const AccountActions::Request &request);
    void myRecipesChanged();
    void teamRecipesChanged();
    // Row by row, after the list changed.
    void listReset(RecipeActions::List which);
    void rowRemoved(RecipeActions::List which, int row);
    void rowInserted(RecipeActions::List which, int row);

private:
    QString storePath() const;
    void setTeam(std::vector<Recipe> recipes);
    void removeTeam(const QString &id);

    Neighbours m_n;
    std::vector<Recipe> m_mine;
    std::vector<Recipe> m_team;
    quint64 m_teamLoads = 0;
    quint64 m_teamEdits = 0;
};

} // namespace doduvadiv
