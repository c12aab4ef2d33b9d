/*
 * Holds what two settings sections show and sends their requests: the single sign-on setup with
 * its form, and the tool connections with the automation rules and the draft of a new one. The
 * request coroutines take the state as a shared pointer, so it lives until the reply even if its
 * screen has closed. Replies and error messages are stored first and then announced with
 * changed(), while edits to the draft are announced with draftChanged(). Questions such as which
 * face to show or whether a rule can be added go to TeamSheetRules with the current fields, so
 * their answers are not stored.
 */
#include "model/team/TeamToolsState.h"

#include "model/workspace/AccountSession.h"

#include "team/AccountClient.h"

#include <QPointer>
#include <algorithm>

namespace doduvadiv {

std::function<QString()> sessionToken(AccountSession *account) {
    // The session is asked at each call, so a request gets the token current at that moment. Once
    // the session is destroyed the QPointer is null and the token is empty.
    return [session = QPointer<AccountSession>(account)] { return session ? session->token() : QString(); };
}

// ---- single sign-on ----

SSOState::SSOState(QString workspace, std::function<QString()> token)
    : m_workspace(std::move(workspace)), m_token(std::move(token)) {}

TeamSheetRules::SSOFace SSOState::face() const {
    return TeamSheetRules::ssoFace(m_setup, m_problem.has_value(), m_editing);
}

bool SSOState::saveEnabled() const {
    // The last argument is true only once a setup has loaded and it contains a provider.
    return TeamSheetRules::ssoSaveEnabled(m_working, issuer, clientID, secret, m_setup && m_setup->sso);
}

void SSOState::edit() {
    if (!m_setup || !m_setup->sso)
        return;
    issuer = m_setup->sso->issuer;
    clientID = m_setup->sso->clientId;
    // The saved issuer and client ID fill the form, but the secret starts empty, so one typed
    // earlier is not carried into this edit.
    secret.clear();
    m_editing = true;
    Q_EMIT changed();
}

void SSOState::cancelEdit() {
    m_editing = false;
    Q_EMIT changed();
}

// Leaves m_problem and m_working alone; save and verifyDomain settle those before calling, so the
// one signal here shows a finished state.
void SSOState::apply(TeamTools::SSOSetup setup) {
    m_setup = std::move(setup);
    Q_EMIT changed();
}

// For the requests that set m_working. The form stays open with what was typed, ready for another
// try.
void SSOState::fail(const std::exception &error) {
    m_problem = AccountClient::message(error);
    m_working = false;
    Q_EMIT changed();
}

QCoro::Task<void> SSOState::load(std::shared_ptr<SSOState> state) {
    try {
        state->apply(co_await TeamTools::ssoSetup(state->m_workspace, state->m_token()));
    } catch (const std::exception &error) {
        // Not done through fail(), which would also clear m_working while a save or a domain check
        // may still be running.
        state->m_problem = AccountClient::message(error);
        Q_EMIT state->changed();
    }
}

QCoro::Task<void> SSOState::save(std::shared_ptr<SSOState> state, bool required) {
    // Save and domain check share this flag, so while either runs a second call of either returns
    // without sending.
    if (state->m_working)
        co_return;
    // Read before the signal and the wait, so typing in the meantime does not change what is sent.
    // It also needs m_editing as it is now, since that decides between the form and the saved
    // provider.
    const TeamSheetRules::SSOValues values =
        TeamSheetRules::ssoValues(state->m_setup, state->m_editing, state->issuer, state->clientID, state->secret);
    state->m_working = true;
    Q_EMIT state->changed();
    try {
        TeamTools::SSOSetup reply = co_await TeamTools::saveSSO(values.issuer, values.clientID, values.secret, required,
                                                                state->m_workspace, state->m_token());
        // Only a successful save closes the form and drops the secret.
        state->m_editing = false;
        state->secret.clear();
        state->m_problem.reset();
        state->m_working = false;
        state->apply(std::move(reply));
    } catch (const std::exception &error) {
        state->fail(error);
    }
}

QCoro::Task<void> SSOState::verifyDomain(std::shared_ptr<SSOState> state) {
    if (state->m_working)
        co_return;
    state->m_working = true;
    Q_EMIT state->changed();
    try {
        TeamTools::SSOSetup reply = co_await TeamTools::verifySSODomain(state->m_workspace, state->m_token());
        state->m_problem.reset();
        state->m_working = false;
        state->apply(std::move(reply));
    } catch (const std::exception &error) {
        state->fail(error);
    }
}

QCoro::Task<void> SSOState::remove(std::shared_ptr<SSOState> state) {
    try {
        state->apply(co_await TeamTools::removeSSO(state->m_workspace, state->m_token()));
    } catch (const std::exception &error) {
        state->m_problem = AccountClient::message(error);
        Q_EMIT state->changed();
    }
}

// ---- automations ----

WorkflowState::WorkflowState(QString workspace, std::function<QString()> token)
    : m_workspace(std::move(workspace)), m_token(std::move(token)) {}

// Nothing is returned both before the connections have loaded and when this kind is not connected.
// The result is a copy, so it outlives a later setConnections.
std::optional<TeamTools::Connection> WorkflowState::connection(TeamTools::Kind kind) const {
    if (m_connections)
        for (const TeamTools::Connection &c : m_connections->connections)
            if (c.kind == kind)
                return c;
    return std::nullopt;
}

void WorkflowState::setConnections(std::optional<TeamTools::Connections> connections) {
    m_connections = std::move(connections);
    Q_EMIT changed();
}

bool WorkflowState::memberRun() const {
    // Worked out anew from the draft and the connections on each call, so connecting or
    // disconnecting a tool changes needsTarget and canAdd too.
    return TeamSheetRules::memberRun(m_draft, TeamSheetRules::connectedKinds(m_connections));
}
bool WorkflowState::needsTarget() const { return TeamSheetRules::needsTarget(m_draft, memberRun()); }
bool WorkflowState::canAdd() const { return TeamSheetRules::canAdd(m_draft, memberRun()); }

// Listeners hear draftChanged once for the trigger, and again together with actionChanged if the
// action has to go; the first comes while the old action is still set.
void WorkflowState::setTrigger(TeamTools::Trigger trigger) {
    if (trigger == m_draft.trigger)
        return;
    m_draft.trigger = trigger;
    Q_EMIT draftChanged();
    // An action the new trigger does not offer is dropped.
    if (m_draft.action) {
        const std::vector<TeamTools::Action> offered = TeamSheetRules::offeredActions(trigger);
        if (std::find(offered.begin(), offered.end(), *m_draft.action) == offered.end())
            setAction(std::nullopt);
    }
}

void WorkflowState::setAction(std::optional<TeamTools::Action> action) {
    if (action == m_draft.action)
        return;
    m_draft.action = action;
    Q_EMIT draftChanged();
    Q_EMIT actionChanged();
}

void WorkflowState::setTarget(std::optional<TeamTools::Option> target) {
    m_draft.target = std::move(target);
    Q_EMIT draftChanged();
}

void WorkflowState::setTypedTarget(const QString &text) {
    // Unchanged text sends nothing, so a field that is refilled on draftChanged does not set off
    // an endless round.
    if (text == m_draft.typedTarget)
        return;
    m_draft.typedTarget = text;
    Q_EMIT draftChanged();
}

QCoro::Task<void> WorkflowState::load(std::shared_ptr<WorkflowState> state) {
    const QString token = state->m_token();
    try {
        // setConnections signals by itself, so the connections can show while the rules are still
        // being fetched. If this request fails, the rules are not asked for.
        state->setConnections(co_await TeamTools::connections(state->m_workspace, token));
    } catch (const std::exception &error) {
        state->m_problem = AccountClient::message(error);
        Q_EMIT state->changed();
        co_return;
    }
    try {
        state->m_rules = co_await TeamTools::rules(state->m_workspace, token);
    } catch (const std::exception &error) {
        // The connections just loaded stay, and so does the earlier list of rules; the signal
        // below announces the message.
        state->m_problem = AccountClient::message(error);
    }
    Q_EMIT state->changed();
}

// Runs one piece of work and takes the rules it returns as the new list; on an error the old list
// stays. The work is a parameter by value because its lambda is a coroutine that reads its
// captures from the lambda object, which must live until the reply.
QCoro::Task<void> WorkflowState::change(std::shared_ptr<WorkflowState> state, Work work) {
    const QString token = state->m_token();
    try {
        state->m_rules = co_await work(state, token);
        state->m_problem.reset();
    } catch (const std::exception &error) {
        state->m_problem = AccountClient::message(error);
    }
    Q_EMIT state->changed();
}

// Only builds the work; nothing is sent until change() runs it with the state and a token. The two
// functions below do the same.
WorkflowState::Work WorkflowState::setEnabled(QString rule, bool enabled) {
    return [rule, enabled](std::shared_ptr<WorkflowState> state, QString token) -> QCoro::Task<TeamTools::Rules> {
        co_return co_await TeamTools::setRule(rule, enabled, state->m_workspace, token);
    };
}

WorkflowState::Work WorkflowState::deleteRule(QString rule) {
    return [rule](std::shared_ptr<WorkflowState> state, QString token) -> QCoro::Task<TeamTools::Rules> {
        co_await TeamTools::deleteRule(rule, state->m_workspace, token);
        // change() needs the whole list back, so the rules are read again after the deletion.
        co_return co_await TeamTools::rules(state->m_workspace, token);
    };
}

WorkflowState::Work WorkflowState::disconnect(TeamTools::Kind kind) {
    return [kind](std::shared_ptr<WorkflowState> state, QString token) -> QCoro::Task<TeamTools::Rules> {
        co_await TeamTools::disconnect(kind, state->m_workspace, token);
        // Set before the rules are read, so memberRun already sees the tool as gone and the
        // connections are right even if that read fails.
        state->setConnections(co_await TeamTools::connections(state->m_workspace, token));
        co_return co_await TeamTools::rules(state->m_workspace, token);
    };
}

QCoro::Task<void> WorkflowState::addRule(std::shared_ptr<WorkflowState> state) {
    // A copy, because the draft is emptied below before the request is sent.
    const TeamSheetRules::RuleDraft draft = state->m_draft;
    if (!draft.action)
        co_return;
    // Has to be asked while the draft still holds its action. A tool that is not connected gives
    // true and the rule runs via Member; a connected one gives false and Workspace.
    const bool byMember = state->memberRun();
    const QMap<QString, QString> options = TeamSheetRules::ruleOptions(draft, byMember);
    const TeamTools::Rule::Via via = byMember ? TeamTools::Rule::Via::Member : TeamTools::Rule::Via::Workspace;
    const TeamTools::Action action = *draft.action;
    // The form empties at once, whatever the server answers.
    state->m_draft.typedTarget.clear();
    Q_EMIT state->draftChanged();
    state->setAction(std::nullopt);
    // A named work: GCC destroys a temporary std::function in a co_await twice.
    Work work = [trigger = draft.trigger, action, options, via](std::shared_ptr<WorkflowState> s,
                                                              QString token) -> QCoro::Task<TeamTools::Rules> {
        co_return co_await TeamTools::addRule(trigger, action, options, via, s->m_workspace, token);
    };
    co_await change(state, std::move(work));
}

QCoro::Task<void> WorkflowState::loadTargets(std::shared_ptr<WorkflowState> state) {
    // Counted even when nothing is fetched below, so a change to an action without a list also
    // outdates a load still running. If load 3 is out when load 4 starts, the reply to 3 is
    // dropped.
    const quint64 load = ++state->m_targetLoads;
    // The old choice and list belong to the previous action's tool, so they go before the new list
    // is asked for.
    state->m_draft.target.reset();
    state->m_targets.clear();
    Q_EMIT state->draftChanged();
    const TeamSheetRules::RuleDraft &draft = state->m_draft;
    if (!TeamSheetRules::picksTarget(draft, state->memberRun()))
        co_return;
    // Reads the action without a test, so picksTarget must be false while none is chosen. It is
    // read before the wait, as the draft may change during it.
    const TeamTools::Kind kind = TeamTools::kind(*draft.action);
    try {
        std::vector<TeamTools::Option> options = co_await TeamTools::options(kind, state->m_workspace, state->m_token());
        // A newer choice of action has its own load.
        if (load != state->m_targetLoads)
            co_return;
        state->m_targets = std::move(options);
    } catch (const std::exception &error) {
        if (load != state->m_targetLoads)
            co_return;
        state->m_problem = AccountClient::message(error);
        Q_EMIT state->changed();
    }
    Q_EMIT state->draftChanged();
}

QCoro::Task<void> WorkflowState::connect(std::shared_ptr<WorkflowState> state, TeamTools::Kind kind, QString secret,
                                         QMap<QString, QString> config) {
    // An error is not caught here but reaches whoever awaits this call, and the connections stay
    // as they were.
    state->setConnections(co_await TeamTools::connect(kind, std::move(secret), std::move(config), state->m_workspace,
                                                      state->m_token()));
}

} // namespace doduvadiv
