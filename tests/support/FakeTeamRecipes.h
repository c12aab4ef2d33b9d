#pragma once

#include "support/FakeAccountServer.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace doduvadiv::test {

// The account server's team-recipe routes on a FakeAccountServer, with the
// recipes of each workspace in memory:
//   GET  workspaces/<wid>/recipes                {"recipes": [TeamRecipe…]}
//   POST workspaces/<wid>/recipes                {name, description, prompt[, id]} → the stored TeamRecipe
//   POST workspaces/<wid>/recipes/<rid>/delete   {} → 204
// Identifiers are read back from their percent-encoded segments. A body
// without the three texts is a 400; an unknown id a 404.
class FakeTeamRecipes {
public:
    explicit FakeTeamRecipes(FakeAccountServer &server, QJsonObject sharer = {{"email", "ann@example.com"}, {"name", "Ann Berg"}});

    // The workspace's stored recipes, as the server would send them.
    QList<QJsonObject> &recipes(const QString &workspace) { return m_recipes[workspace]; }

private:
    std::optional<ScriptedResponse> answer(const AccountRequest &request);

    QJsonObject m_sharer;
    QMap<QString, QList<QJsonObject>> m_recipes;
    int m_next = 1;
};

} // namespace doduvadiv::test
