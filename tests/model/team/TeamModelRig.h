#pragma once

#include "model/AppModel.h"
#include "model/workspace/AccountSession.h"

#include "base/Notifier.h"
#include "base/Settings.h"
#include "support/AppModelRig.h"
#include "support/FakeAccountServer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace doduvadiv::test {

// The notifications the model posted, in order (the desktop's own service
// is the integration tests').
struct PostedNotifications : Notifier {
    struct Post {
        QString id, title, body;
        QVariantMap info;
    };
    QList<Post> posts;
    QCoro::Task<bool> available() override { co_return true; }
    QCoro::Task<bool> authorize() override { co_return true; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    void post(QString id, QString title, QString body, QVariantMap info, std::optional<QDateTime>) override {
        posts.append({id, title, body, info});
    }
    QStringList pendingIdentifiers() const override { return {}; }
    void withdrawPending(const QStringList &) override {}
};

// A real app model signed in to the loopback account server as its "me",
// with one team ("Alpha") unless told otherwise, its notifications recorded.
struct TeamModelRig : AppModelRig {
    FakeAccountServer server;
    std::shared_ptr<PostedNotifications> notes = std::make_shared<PostedNotifications>();
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>(); // what went to the browser
    QString alpha;

    explicit TeamModelRig(bool signedIn = true, bool withTeam = true) {
        if (signedIn) {
            env.keychain().set(server.token(), AccountSession::tokenAccount());
            Settings::setValue(AccountSession::accountKey, QStringLiteral(R"({"email":"me@team.test","name":"Me"})"));
        }
        if (withTeam)
            alpha = server.addTeam("Alpha", "me@team.test").id;
    }
    AppServices services() const {
        AppServices s = AppModelRig::services();
        s.notifier = notes;
        s.openURL = [opened = opened](const QUrl &url) {
            opened->append(url);
            return true;
        };
        return s;
    }
    std::unique_ptr<AppModel> build() const {
        auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services());
        if (!started(*model))
            qWarning("the app model's start-up did not finish");
        return model;
    }
    qsizetype requestsTo(const QString &path) const {
        qsizetype n = 0;
        for (const AccountRequest &r : server.requests())
            n += r.segments.join('/') == path ? 1 : 0;
        return n;
    }
    // The last request to that path (the timer and the refresh send their own meanwhile).
    AccountRequest lastTo(const QString &path) const {
        for (qsizetype i = server.requests().size() - 1; i >= 0; --i)
            if (server.requests()[i].segments.join('/') == path)
                return server.requests()[i];
        return {};
    }
    // One notice as the server sends it.
    static QJsonObject notice(const QString &id, const QString &kind, const QString &workspace, bool read = false,
                              const QString &actor = "Ann") {
        return QJsonObject{{"id", id},
                           {"kind", kind},
                           {"shareId", "share-" + id},
                           {"title", "Standup"},
                           {"workspace", workspace},
                           {"actor", QJsonObject{{"email", "ann@team.test"}, {"name", actor}}},
                           {"text", "text of " + id},
                           {"created", "2026-12-14T10:00:00Z"},
                           {"read", read}};
    }
};

} // namespace doduvadiv::test
