/*
 * Answers requests through one handler that reads the public fields as each request arrives, so a
 * test steers the next reply by changing them between requests. The handler also writes back: it
 * logs the models asked for and counts down the successes left.
 */
#pragma once

#include "support/LoopbackServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

namespace doduvadiv::test {

// An OpenAI-compatible service on loopback: lists `models`; a chat request
// answers "ok" for a working model, 404 "does not exist" for a retired one.
struct CompatibleService {
    LoopbackServer server;
    QStringList models{"retired-1", "good-2", "text-embedding-3", "alt-3"};
    QSet<QString> retired{"retired-1"};
    int listingStatus = 200;
    int chatStatus = 200;
    int successesLeft = 1000;
    QStringList tried;

    CompatibleService() {
        // The handler keeps `this`, so the object must stay where it was built.
        server.setHandler([this](const ReceivedRequest &r) {
            if (r.path.endsWith("/models")) {
                QJsonArray data;
                for (const QString &m : models)
                    data.append(QJsonObject{{"id", m}});
                return ScriptedResponse::json(QJsonDocument(QJsonObject{{"data", data}}).toJson(), listingStatus);
            }
            // Whatever path does not end in "/models" counts as a chat request, and its model is
            // logged even if refused below.
            const QString model = QJsonDocument::fromJson(r.body).object().value("model").toString();
            tried.append(model);
            if (chatStatus != 200)
                return ScriptedResponse::json(R"({"error":{"message":"Incorrect API key provided"}})", chatStatus);
            if (retired.contains(model) || successesLeft <= 0)
                return ScriptedResponse::json(R"({"error":{"message":"The model does not exist"}})", 404);
            // Only answered chats use up the count: with successesLeft = 1, the first good chat
            // succeeds and the next gets the 404.
            --successesLeft;
            return ScriptedResponse::events({"data: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\n\n",
                                             "data: [DONE]\n\n"});
        });
    }
    QString base() const { return server.url(QStringLiteral("/v1")).toString(); }
};

} // namespace doduvadiv::test
