#pragma once

#include "model/workspace/Workspace.h"
#include "model/workspace/Presenters.h"

#include "base/EventLog.h"
#include "team/TeamTools.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

class AccountSession;
class TeamInbox;
class TeamState;

// Signing in in the web browser (a team's single sign-on, or Google or
// Microsoft): the start opens the browser with a digest of a secret pickup
// kept only in memory; the hand-back "doduvadiv://sso?code=…" is redeemed
// with that pickup, only while a sign-in started here is pending. Main thread.
class BrowserSignIn : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        AccountSession *account;
        TeamState *teams;
        TeamInbox *inbox;
        std::shared_ptr<MainWindowPresenter> mainWindow;
        std::function<bool(const QUrl &)> openURL;
    };

    static inline const QString lastMethodKey = QStringLiteral("lastSignInMethod");

    explicit BrowserSignIn(Neighbours neighbours, QObject *parent = nullptr);

    const std::optional<QString> &ssoPickup() const { return m_pickup; }
    const std::optional<QString> &ssoProblem() const { return m_problem; }
    const QSet<TeamTools::Provider> &signInProviders() const { return m_providers; }

    void startSSO(const QString &email);
    void startSignIn(TeamTools::Provider provider);
    QCoro::Task<void> finishSSO(QString code);
    // A hand-back link's code: redeemed while a sign-in of ours is pending,
    // else logged (never the code) and answered with the problem text.
    void handBack(const QString &code);
    // Whether an address signs in through its team's single sign-on (fails on any error).
    static QCoro::Task<TeamTools::SSOCheck> checkSSO(QString email);
    // The providers the server offers, once per model.
    QCoro::Task<void> loadProviders();
    // The offered providers as given, without asking the server (the demo's).
    void showProviders(QSet<TeamTools::Provider> providers);

    static QString notStartedHere();

Q_SIGNALS:
    void ssoProblemChanged();
    void signInProvidersChanged();

private:
    void begin(const TeamTools::SSOStart &start);
    void setProblem(std::optional<QString> problem);

    Neighbours m_n;
    std::optional<QString> m_pickup;
    std::optional<QString> m_problem;
    QSet<TeamTools::Provider> m_providers;
    bool m_loadingProviders = false;
};

} // namespace doduvadiv
