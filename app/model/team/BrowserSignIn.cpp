/*
 * Runs a browser sign-in as two halves joined by m_pickup. startSSO or startSignIn obtains a
 * start, and begin stores its pickup and opens the browser; later handBack gives the returned code
 * to finishSSO, which redeems it with that pickup. Success runs in a fixed order: session kept,
 * pickup cleared, teams loaded, inbox loaded, main window shown. A failed redeem or a session that
 * can't be kept ends as text in m_problem.
 */
#include "model/team/BrowserSignIn.h"

#include "model/kit/Observable.h"
#include "model/workspace/AccountSession.h"
#include "model/team/TeamInbox.h"
#include "model/team/TeamState.h"

#include "base/Settings.h"

#include <QPointer>

namespace doduvadiv {

BrowserSignIn::BrowserSignIn(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

QString BrowserSignIn::notStartedHere() { return tr("Start single sign-on from Doduvadiv, then try again."); }

void BrowserSignIn::setProblem(std::optional<QString> problem) {
    assignObservable(this, m_problem, std::move(problem), &BrowserSignIn::ssoProblemChanged);
}

void BrowserSignIn::begin(const TeamTools::SSOStart &start) {
    // Stored before the browser opens, so the pickup is there when the link comes back. A second
    // start replaces it, and the first sign-in's code is then redeemed with the newer pickup.
    m_pickup = start.pickup;
    setProblem(std::nullopt);
    m_n.openURL(start.url);
}

void BrowserSignIn::startSSO(const QString &email) {
    Settings::setValue(lastMethodKey, QStringLiteral("sso"));
    if (const std::optional<TeamTools::SSOStart> start =
            TeamTools::startSSO(email.trimmed().toLower(), AccountSession::deviceName()))
        begin(*start);
}

void BrowserSignIn::startSignIn(TeamTools::Provider provider) {
    const std::optional<TeamTools::SSOStart> start = TeamTools::startSignIn(provider, AccountSession::deviceName());
    // Without a start nothing changes: the pending pickup, the problem text and the remembered
    // method stay as they were.
    if (!start)
        return;
    Settings::setValue(lastMethodKey, TeamTools::rawValue(provider));
    begin(*start);
}

void BrowserSignIn::handBack(const QString &code) {
    if (!m_pickup) {
        // The code is never written to the log.
        m_n.workspace.log->write(QStringLiteral("link: ignored a sign-in link, no sign-in was started here"));
        setProblem(notStartedHere());
        return;
    }
    QCoro::connect(finishSSO(code), this, [] {});
}

QCoro::Task<void> BrowserSignIn::finishSSO(QString code) {
    if (!m_pickup || m_pickup->isEmpty()) {
        setProblem(notStartedHere());
        co_return;
    }
    // The object may be destroyed during any await below, so self is tested after each one before
    // a member is touched.
    QPointer<BrowserSignIn> self(this);
    AccountClient::SignIn session;
    try {
        session = co_await TeamTools::redeemSSO(std::move(code), *m_pickup);
    } catch (const std::exception &error) {
        if (self)
            setProblem(AccountClient::message(error));
        // The pickup stays after a failure, so a later hand-back can still be tried without a new
        // start.
        co_return;
    }
    if (!self)
        co_return;
    if (std::optional<QString> problem = m_n.account->keepSession(session)) {
        setProblem(problem);
        co_return;
    }
    // Cleared only once the session is kept. A further link then meets the "not started here"
    // answer.
    m_pickup.reset();
    m_n.workspace.log->write(QStringLiteral("account: signed in through the browser"));
    co_await m_n.teams->loadTeams();
    if (!self)
        co_return;
    co_await m_n.inbox->loadInbox();
    if (!self)
        co_return;
    m_n.mainWindow->show(std::nullopt);
}

QCoro::Task<TeamTools::SSOCheck> BrowserSignIn::checkSSO(QString email) { return TeamTools::checkSSO(std::move(email)); }

QCoro::Task<void> BrowserSignIn::loadProviders() {
    // One question at a time: every screen that shows asks while the list is empty.
    if (m_loadingProviders)
        co_return;
    // Set before the await, because another caller can enter while this one is suspended.
    m_loadingProviders = true;
    QPointer<BrowserSignIn> self(this);
    QSet<TeamTools::Provider> providers = co_await TeamTools::providers();
    if (!self)
        co_return;
    m_loadingProviders = false;
    assignObservable(this, m_providers, std::move(providers), &BrowserSignIn::signInProvidersChanged);
}

void BrowserSignIn::showProviders(QSet<TeamTools::Provider> providers) {
    assignObservable(this, m_providers, std::move(providers), &BrowserSignIn::signInProvidersChanged);
}

} // namespace doduvadiv
