#pragma once

#include "learning/Recipes.h"
#include "team/Teams.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

// A team workspace's shared recipes on the account server: list, share
// (create or update) and delete, each one call with the session token.
// Stateless coroutines, callable from any thread; several may run at once.
namespace doduvadiv::Recipes {

// One shared recipe as the server sends it; every key required.
struct TeamRecipe {
    QString id;
    QString name;
    QString description;
    QString prompt;
    Teams::Person addedBy;
    bool canDelete = false;

    // As a recipe of the team's tab: symbol "person.2", category week, the
    // sharer's name (else address) as author.
    Recipe recipe() const;

    static TeamRecipe fromJson(const QJsonObject &object); // throws DecodeError
    bool operator==(const TeamRecipe &) const = default;
};

// The workspace's recipes in the server's order. One entry that does not
// decode fails the whole list. Throws what the call or the decoding throws.
QCoro::Task<std::vector<Recipe>> team(QString workspace, QString token);
// Shares the recipe's name, description and prompt; with `updating`, as a
// new version of that team recipe. Returns the stored recipe.
QCoro::Task<Recipe> shareWithTeam(Recipe recipe, std::optional<QString> updating, QString workspace, QString token);
// The reply is not read.
QCoro::Task<void> deleteTeam(QString id, QString workspace, QString token);

} // namespace doduvadiv::Recipes
