/*
 * Serves the recipe routes from lists held in memory, one per workspace. The constructor registers
 * answer() with the server, and answer() matches a request by its path segments and method, then
 * reads or changes the list of the workspace named in the path. Tests reach the same lists through
 * recipes(), so what they put there shows in the next reply.
 */
#include "support/FakeTeamRecipes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace doduvadiv::test {

FakeTeamRecipes::FakeTeamRecipes(FakeAccountServer &server, QJsonObject sharer) : m_sharer(std::move(sharer)) {
    // The route holds a bare `this`, so this object must stay alive and in place for as long as
    // the server may call it.
    server.addRoute([this](const AccountRequest &request) { return answer(request); });
}

std::optional<ScriptedResponse> FakeTeamRecipes::answer(const AccountRequest &request) {
    const QStringList &s = request.segments;
    if (s.size() < 3 || s[0] != "workspaces" || s[2] != "recipes")
        return std::nullopt;
    // A workspace seen for the first time gets an empty list here, so its GET answers with no
    // recipes, not with a 404.
    QList<QJsonObject> &stored = m_recipes[s[1]];
    const auto find = [&](const QString &id) {
        return std::find_if(stored.begin(), stored.end(), [&](const QJsonObject &r) { return r.value("id").toString() == id; });
    };
    if (s.size() == 3 && request.method == "GET") {
        QJsonArray list;
        for (const QJsonObject &r : stored)
            list.append(r);
        return ScriptedResponse::json(QJsonDocument(QJsonObject{{"recipes", list}}).toJson(QJsonDocument::Compact));
    }
    if (s.size() == 3 && request.method == "POST") {
        const QJsonObject body = request.json();
        if (request.contentType != "application/json" || !body.value("name").isString() ||
            !body.value("description").isString() || !body.value("prompt").isString())
            return FakeAccountServer::refusal(400, QStringLiteral("A recipe needs a name, description and prompt"));
        QJsonObject recipe{{"name", body.value("name")}, {"description", body.value("description")},
                           {"prompt", body.value("prompt")}, {"addedBy", m_sharer}, {"canDelete", true}};
        // An id means replace: the recipe keeps its place in the list, but all its other fields
        // are built anew.
        if (body.contains("id")) {
            const auto it = find(body.value("id").toString());
            if (it == stored.end())
                return FakeAccountServer::refusal(404, QStringLiteral("No such recipe"));
            recipe.insert("id", body.value("id"));
            *it = recipe;
        } else {
            // The counter is shared by all workspaces and never steps back, so the id of a deleted
            // recipe isn't given out again.
            recipe.insert("id", QStringLiteral("tr-%1").arg(m_next++));
            stored.append(recipe);
        }
        return ScriptedResponse::json(QJsonDocument(recipe).toJson(QJsonDocument::Compact));
    }
    if (s.size() == 5 && s[4] == "delete" && request.method == "POST") {
        const auto it = find(s[3]);
        if (it == stored.end())
            return FakeAccountServer::refusal(404, QStringLiteral("No such recipe"));
        stored.erase(it);
        return ScriptedResponse::json(QByteArray(), 204);
    }
    return std::nullopt;
}

} // namespace doduvadiv::test
