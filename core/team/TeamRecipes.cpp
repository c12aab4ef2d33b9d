/*
 * Lists, shares and deletes a workspace's recipes on the account server. Each coroutine builds its
 * address from recipesPath and makes one call; replies are decoded as TeamRecipe and converted by
 * recipe() into the general Recipe the rest of the program uses. A failed call or decoding reaches
 * the awaiting caller as an exception.
 */
#include "team/TeamRecipes.h"

#include "base/JSON.h"
#include "team/AccountClient.h"

#include <QJsonArray>

namespace doduvadiv::Recipes {

namespace {
// "workspaces/<id>/recipes", the id kept inside its one segment.
QString recipesPath(const QString &workspace) {
    return QStringLiteral("workspaces/") + AccountClient::segment(workspace) + QStringLiteral("/recipes");
}
} // namespace

// Filled by position, so the order must follow Recipe's own fields. canDelete is passed on as the
// server sent it.
Recipe TeamRecipe::recipe() const {
    return Recipe{id,
                  name,
                  description,
                  prompt,
                  QStringLiteral("person.2"),
                  Recipe::Category::Week,
                  Recipe::Origin::Team,
                  addedBy.displayName(),
                  canDelete};
}

// The four leading texts are also matched by position; exchanging two would compile and swap their
// meaning.
TeamRecipe TeamRecipe::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("TeamRecipe"));
    return TeamRecipe{r.string(QStringLiteral("id")),
                      r.string(QStringLiteral("name")),
                      r.string(QStringLiteral("description")),
                      r.string(QStringLiteral("prompt")),
                      Teams::Person::fromJson(r.object(QStringLiteral("addedBy"))),
                      r.boolean(QStringLiteral("canDelete"))};
}

QCoro::Task<std::vector<Recipe>> team(QString workspace, QString token) {
    const QByteArray bytes = co_await AccountClient::call(recipesPath(workspace), token);
    const JSON::Reader reply(AccountClient::replyObject(bytes), QStringLiteral("TeamRecipes"));
    std::vector<Recipe> out;
    for (const TeamRecipe &shared : reply.list<TeamRecipe>(QStringLiteral("recipes")))
        out.push_back(shared.recipe());
    co_return out;
}

QCoro::Task<Recipe> shareWithTeam(Recipe recipe, std::optional<QString> updating, QString workspace, QString token) {
    QJsonObject body{{QStringLiteral("name"), recipe.name},
                     {QStringLiteral("description"), recipe.description},
                     {QStringLiteral("prompt"), recipe.prompt}};
    // recipe.id is not sent. Only `updating` puts an "id" in the body, so without it the request
    // names no existing recipe.
    if (updating)
        body.insert(QStringLiteral("id"), *updating);
    const QByteArray bytes = co_await AccountClient::call(recipesPath(workspace), token, body);
    // The result comes from the reply, so id, author and canDelete are the server's and not those
    // of the argument.
    co_return TeamRecipe::fromJson(AccountClient::replyObject(bytes)).recipe();
}

// The recipe is named in the path, "…/recipes/<id>/delete", and the body is an empty object. The
// task still waits for the call, so a failure is reported.
QCoro::Task<void> deleteTeam(QString id, QString workspace, QString token) {
    co_await AccountClient::call(recipesPath(workspace) + QLatin1Char('/') + AccountClient::segment(id) +
                                     QStringLiteral("/delete"),
                                 token, QJsonObject());
}

} // namespace doduvadiv::Recipes
