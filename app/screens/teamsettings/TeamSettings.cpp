/*
 * Draws the team tab as a column of slots, one block to a slot, and redraws a block from the app
 * model when a signal says its data changed. The constructor makes the slots, ties the model's
 * signals to the rebuild methods and ends with a full rebuild. A rebuild empties its slot, leaves
 * it hidden when there is nothing to show, and otherwise fills a section and shows the slot last.
 * Clicks start changes on the model, whose signals lead back to the rebuilds. The blocks that hold
 * text fields (new team, open team, team tools) are kept across refreshes and altered in place.
 */
#include "screens/teamsettings/TeamSettings.h"

#include "screens/teamsettings/InvitePeopleRows.h"
#include "screens/teamsettings/SSOSettings.h"
#include "screens/teamsettings/TeamChanges.h"
#include "screens/teamsettings/WorkflowSettings.h"
#include "screens/teamsettings/WorkspaceDetail.h"

#include "model/AppModel.h"
#include "model/team/MemberRuleRuns.h"
#include "model/team/TeamPageRules.h"

#include "base/Settings.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The operations below give each server call the one result type a team change expects. They are
// plain functions with parameters by value: a coroutine keeps its parameters in its own frame,
// while a lambda's captures die with the lambda. The click handlers' lambdas therefore only call
// these and hand the task on.
QCoro::Task<std::optional<Teams::Workspace>> acceptOperation(QString id, QString token) {
    co_return co_await Teams::accept(std::move(id), std::move(token));
}
QCoro::Task<std::optional<Teams::Workspace>> declineOperation(QString id, QString token) {
    // Declining leaves no team to show, so the change ends with an empty result once the call is
    // through; a failure leaves as an exception before that.
    co_await Teams::decline(std::move(id), std::move(token));
    co_return std::nullopt;
}
QCoro::Task<std::optional<Teams::Workspace>> joinOperation(QString id, QString token) {
    co_return co_await Teams::join(std::move(id), std::move(token));
}
QCoro::Task<std::optional<Teams::Workspace>> createOperation(QString name, QString token) {
    co_return co_await Teams::create(std::move(name), std::move(token));
}

// Blanks are spaces and tabs; line breaks stay.
QString trimmedTeamName(const QString &text) {
    // Moves two ends inward and copies what is between. "  Acme" plus a tab has size 7: from stops
    // at 2, to at 6, and mid(2, 4) gives "Acme". Text of blanks alone drives from up to the end,
    // so the length is 0 and the result empty, which the callers treat as no name.
    qsizetype from = 0, to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

// Rows come while the tab is on screen: each is shown with its section.
void putSettingsRow(FormSection *section, QWidget *row) {
    // The explicit show is needed because a child added to a parent that is already visible stays
    // hidden until told otherwise.
    section->addRow(row);
    row->show();
}

// A row of the form: a leading stack, space, then trailing widgets.
QWidget *settingsRow(QWidget *parent, QWidget *lead, const QList<QWidget *> &trailing) {
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // The lead and trailing widgets may come without a parent; from here on the row owns them and
    // they are deleted with it. The stretch of 1 gives the lead all spare width, which pushes the
    // trailing widgets to the right edge.
    lead->setParent(w);
    h->addWidget(lead, 1);
    for (QWidget *t : trailing) {
        t->setParent(w);
        h->addWidget(t, 0, Qt::AlignVCenter);
    }
    return w;
}

QWidget *settingsTwoLines(const QString &title, const QString &caption, QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(toneText(title, TextStyles::headline(), NamedColor::Label, false, w));
    // An empty caption adds no label at all, so a one-line row gets no blank second line or
    // spacing.
    if (!caption.isEmpty())
        v->addWidget(toneText(caption, TextStyles::caption(), NamedColor::SecondaryLabel, true, w));
    return w;
}

// One allowed rule as its consent record keeps it.
struct AllowedMemberRule {
    QString id;
    QString title;
};
// Reads the consent list from the settings, not from the model: each entry is itself a JSON text
// with the rule's id, action and options. The rule is put together again just far enough for its
// title to be made the same way as for a pending run.
std::vector<AllowedMemberRule> allowedMemberRules() {
    std::vector<AllowedMemberRule> out;
    for (const QString &key : AppSettings::textList(Settings::value(MemberRuleRuns::allowedKey))) {
        // Text that isn't a JSON object reads as an empty object here, with no exception; its
        // action is then an empty string.
        const QJsonObject o = QJsonDocument::fromJson(key.toUtf8()).object();
        TeamTools::Rule rule;
        const std::optional<TeamTools::Action> action = TeamTools::actionFrom(o.value(QStringLiteral("action")).toString());
        // Without a known action no title can be made, so the entry gets no row. It stays in the
        // settings untouched.
        if (!action)
            continue;
        rule.id = o.value(QStringLiteral("id")).toString();
        rule.action = *action;
        const QJsonObject options = o.value(QStringLiteral("options")).toObject();
        for (auto it = options.begin(); it != options.end(); ++it)
            rule.options.insert(it.key(), it.value().toString());
        out.push_back({rule.id, MemberRuleRuns::actionTitle(rule)});
    }
    return out;
}

// Runs in step with notifySwitchFlags: entry i here is the wording for flag i there, so 0 is
// mentions and 4 is guides. A new switch needs an entry in both, at the same place, and the count
// of 5 in the loops raised.
const char *const notifySwitchTitles[] = {"When someone @mentions me", "When someone comments on a recap I'm part of",
                                    "When someone assigns me an action item", "When an action item I assigned is done",
                                    "When a teammate shares an onboarding guide"};
// Pointers to members let one loop read and write the flags by index: prefs.*notifySwitchFlags[2]
// is prefs.assignments.
bool TeamActivity::NotifyPrefs::*const notifySwitchFlags[] = {
    &TeamActivity::NotifyPrefs::mentions, &TeamActivity::NotifyPrefs::comments, &TeamActivity::NotifyPrefs::assignments,
    &TeamActivity::NotifyPrefs::done, &TeamActivity::NotifyPrefs::guides};
// Used both when the section is built and when the preferences change under it, so the footer
// follows the last switch going off or the first going on.
QString notifyFooter(const TeamActivity::NotifyPrefs &prefs) {
    return prefs.allOff()
               ? QCoreApplication::translate("TeamSettings", "Desktop notifications from your team are off. Everything "
                                                             "still shows on the Team page.")
               : QCoreApplication::translate("TeamSettings", "Shown as desktop notifications, checked every two "
                                                             "minutes. Everything also shows on the Team page.");
}
} // namespace

// Keeps a reference to the screen table, which must outlive this widget, since the sign-in view is
// asked for again at each sign-out. The model is held weakly.
TeamSettings::TeamSettings(AppModel &model, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_screens(screens), m_form(new SettingsForm(this)) {
    setObjectName(QStringLiteral("teamSettings"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_form);
    // The order of these calls is the order of the blocks on screen, as each slot is appended to
    // the form. All slots must exist before the first rebuild, which clears every one of them.
    m_signedOut = slot();
    m_invites = slot();
    m_domain = slot();
    m_teams = slot();
    m_openTeam = slot();
    m_teamTools = slot();
    m_optIn = slot();
    m_notifications = slot();
    m_problem = slot();
    // Remembered so that a later account signal can be told apart: a real sign-in or sign-out
    // against a mere refresh.
    m_signedIn = model.account()->signedIn();

    connect(model.account(), &AccountSession::accountRevisionChanged, this, [this] {
        const bool now = m_model->account()->signedIn();
        if (now != m_signedIn) {
            m_signedIn = now;
            // The load isn't waited for. The rebuild right after it draws what the model holds at
            // this moment, so the old account state leaves the screen at once.
            QCoro::connect(m_model->teams()->loadTeams(), this, [] {});
            rebuildAll();
            return;
        }
        // A refresh of the same account (start-up, the end of each meeting):
        // only what shows the account's domain follows, in place, so nothing
        // the user is typing here or in the sign-in view is replaced.
        if (m_signedIn && m_model->teams()->accountDomain() != m_domainFor)
            rebuildDomain();
        // Reached on a refresh with the same sign-in state; an open team's detail takes the new
        // record in place and keeps its fields.
        rebuildOpenTeam();
    });
    // The opt-in rows name teams from this list, and the notification switches show only to
    // someone with at least one team, so both follow it along with the lists themselves.
    connect(model.teams(), &TeamState::teamsChanged, this, [this] {
        rebuildInvites();
        rebuildDomain();
        rebuildTeams();
        rebuildOptIn();
        rebuildNotifications();
    });
    connect(model.teams(), &TeamState::openTeamChanged, this, [this] {
        // The team list marks the open team with a filled circle, so its rows change too.
        rebuildTeams();
        rebuildOpenTeam();
        rebuildTeamTools();
    });
    connect(model.teams(), &TeamState::teamWorkingChanged, this, &TeamSettings::updateCreate);
    connect(model.teams(), &TeamState::teamProblemChanged, this, &TeamSettings::rebuildProblem);
    connect(model.memberRules(), &MemberRuleRuns::pendingMemberRulesChanged, this, &TeamSettings::rebuildOptIn);
    // A preference may also change from one of these very switches, so the section under the
    // user's hand is adjusted and not replaced. With no switches built yet, the full rebuild
    // decides whether there should be any.
    connect(model.settings(), &AppSettings::notifyPrefsChanged, this, [this] {
        // The switches follow with their signals blocked; the section stays, focus and all.
        if (m_switches.size() != 5) {
            rebuildNotifications();
            return;
        }
        const TeamActivity::NotifyPrefs prefs = m_model->settings()->notifyPrefs();
        for (int i = 0; i < 5; ++i) {
            // Without the blocker, setChecked would emit toggled and write the preferences back
            // from inside their own change signal.
            const QSignalBlocker quiet(m_switches[i]);
            m_switches[i]->setChecked(prefs.*notifySwitchFlags[i]);
        }
        // The section may nest its rows in inner widgets, so the search climbs from the first
        // switch until it meets the section that carries the footer.
        for (QWidget *w = m_switches[0]->parentWidget(); w; w = w->parentWidget())
            if (auto *s = qobject_cast<FormSection *>(w)) {
                s->setFooter(notifyFooter(prefs));
                break;
            }
    });
    connect(model.inbox(), &TeamInbox::inboxChanged, this, [this] {
        // With no e-mail switch yet, or no inbox to read, the row has to appear or go, which takes
        // a full rebuild of the section. Otherwise the one switch is set in place.
        if (!m_email || !m_model->inbox()->inbox()) {
            rebuildNotifications();
            return;
        }
        // Blocked so that showing the server's value doesn't send it back through setNoticeEmails.
        const QSignalBlocker quiet(m_email);
        m_email->setChecked(m_model->inbox()->inbox()->emails);
    });
    rebuildAll();
}

// Makes an empty holder with a layout of its own, so a block can be swapped without moving its
// neighbours. The form owns it for the life of the tab.
QWidget *TeamSettings::slot() {
    auto *w = new QWidget(m_form);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    m_form->addWidget(w);
    return w;
}

// Empties a slot and hides it; whoever fills it again must show it. A layout item doesn't own its
// widget, so the two are disposed of separately.
void TeamSettings::clear(QWidget *slot) {
    while (QLayoutItem *item = slot->layout()->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // Deleted later and not at once, because a rebuild can be running inside the click of
            // a button in this very slot. Until then the widget is still a child, hence the hide
            // before it.
            w->deleteLater();
        }
        delete item;
    }
    slot->hide();
}

// The object name carries the header as shown, which is what section() searches for; a header in
// another language therefore gives another name.
FormSection *TeamSettings::replace(QWidget *slot, const QString &header) {
    clear(slot);
    auto *section = new FormSection(header, slot);
    section->setObjectName(QStringLiteral("section:") + header);
    slot->layout()->addWidget(section);
    // The slot shows once the section is filled: rows and footers added to a
    // shown section would stay hidden.
    return section;
}

FormSection *TeamSettings::section(const QString &header) const {
    // A replaced section stays a child until the event loop deletes it, so two may share a name
    // for a moment. The visibility test skips the hidden one. It is relative to this tab, so a
    // section counts even while the tab itself isn't on screen.
    for (FormSection *s : findChildren<FormSection *>())
        if (s->objectName() == QStringLiteral("section:") + header && s->isVisibleTo(this) && !s->parentWidget()->isHidden())
            return s;
    return nullptr;
}

// Each time the tab appears the teams are fetched again, so invites and joins made elsewhere turn
// up without a restart.
void TeamSettings::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_model)
        QCoro::connect(m_model->teams()->loadTeams(), this, [] {});
}

// Used at construction and when the user signs in or out. Each rebuild checks the sign-in state
// itself, so the order here has no effect on the result.
void TeamSettings::rebuildAll() {
    rebuildSignedOut();
    rebuildInvites();
    rebuildDomain();
    rebuildTeams();
    rebuildOpenTeam();
    rebuildTeamTools();
    rebuildOptIn();
    rebuildNotifications();
    rebuildProblem();
}

// Called from rebuildAll and nowhere else, so no other signal can replace a sign-in form that is
// half filled in.
void TeamSettings::rebuildSignedOut() {
    clear(m_signedOut);
    if (m_model->account()->signedIn())
        return;
    FormSection *s = replace(m_signedOut, tr("Team"));
    putSettingsRow(s, toneText(tr("Work together in a team. Sign in to your Doduvadiv account to create one or accept an invite."),
                       TextStyles::callout(), NamedColor::Label, true));
    putSettingsRow(s, m_screens.accountSignIn(*m_model, nullptr));
    m_signedOut->show();
}

void TeamSettings::rebuildInvites() {
    clear(m_invites);
    const std::optional<Teams::Overview> &teams = m_model->teams()->teams();
    if (!m_model->account()->signedIn() || !teams || teams->invites.empty())
        return;
    FormSection *s = replace(m_invites, tr("Invites"));
    for (const Teams::Invite &invite : teams->invites) {
        auto *decline = new QPushButton(tr("Decline"));
        auto *accept = new QPushButton(tr("Accept"));
        accept->setDefault(true);
        // The id is copied because the invite is a reference into the model's list, which may be
        // replaced long before the button is clicked.
        const QString id = invite.workspace.id;
        connect(decline, &QPushButton::clicked, this,
                [this, id] { runTeamChange(*m_model, [id](QString token) { return declineOperation(id, std::move(token)); }); });
        connect(accept, &QPushButton::clicked, this,
                [this, id] { runTeamChange(*m_model, [id](QString token) { return acceptOperation(id, std::move(token)); }); });
        putSettingsRow(s, settingsRow(s, settingsTwoLines(invite.workspace.name, tr("Invited by ") + invite.invitedBy.displayName(), s),
                      {decline, accept}));
    }
    m_invites->show();
}

void TeamSettings::rebuildDomain() {
    clear(m_domain);
    // Noted before the early return, so that the account handler compares with the domain last
    // looked at even when no team was there to show.
    m_domainFor = m_model->teams()->accountDomain();
    const std::optional<Teams::Overview> &teams = m_model->teams()->teams();
    if (!m_model->account()->signedIn() || !teams || teams->joinable.empty())
        return;
    FormSection *s = replace(m_domain, tr("At ") + m_model->teams()->accountDomain().value_or(QString()));
    for (const Teams::Joinable &team : teams->joinable) {
        QWidget *end;
        // A request already made shows as plain text, so it can't be sent twice from here.
        // Otherwise the wording tells the two modes apart: Auto says "Join", any other mode "Ask
        // to Join"; both run the same join operation.
        if (team.requested) {
            end = toneText(tr("Asked to join"), TextStyles::caption(), NamedColor::SecondaryLabel, false);
        } else {
            auto *join = new QPushButton(team.mode == Teams::DomainJoin::Auto ? tr("Join") : tr("Ask to Join"));
            const QString id = team.id;
            connect(join, &QPushButton::clicked, this,
                    [this, id] { runTeamChange(*m_model, [id](QString token) { return joinOperation(id, std::move(token)); }); });
            end = join;
        }
        putSettingsRow(s, settingsRow(s, settingsTwoLines(team.name, {}, s), {end}));
    }
    m_domain->show();
}

// Works in two parts: the section with its name field is built once per sign-in, and the team rows
// on every call.
void TeamSettings::rebuildTeams() {
    if (!m_model->account()->signedIn()) {
        clear(m_teams);
        // The widgets go with the slot, so the pointers must be dropped with them. A null
        // m_newName is also the sign that the section has to be built at the next sign-in.
        m_teamRows = nullptr;
        m_newName = nullptr;
        m_create = nullptr;
        return;
    }
    if (!m_newName) {
        FormSection *s = replace(m_teams, tr("Your teams"));
        m_teamRows = new QWidget(s);
        auto *rows = new QVBoxLayout(m_teamRows);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        putSettingsRow(s, m_teamRows);
        m_newName = new QLineEdit;
        m_newName->setPlaceholderText(tr("Team name, e.g. your company"));
        m_newName->setAccessibleName(tr("New team"));
        m_create = new QPushButton(tr("Create"));
        connect(m_newName, &QLineEdit::textChanged, this, &TeamSettings::updateCreate);
        // Return creates even while another teamSettingsChange runs; only the button waits.
        connect(m_newName, &QLineEdit::returnPressed, this, &TeamSettings::create);
        connect(m_create, &QPushButton::clicked, this, &TeamSettings::create);
        putSettingsRow(s, settingsRow(s, m_newName, {m_create}));
        putSettingsRow(s, toneText(tr("Nothing from your meetings is shared until you choose to share it."), TextStyles::caption(),
                           NamedColor::SecondaryLabel, true));
        updateCreate();
        m_teams->show();
    }
    // Only the team rows are rebuilt: what is typed stays.
    QLayout *rows = m_teamRows->layout();
    // Clicking a team can lead back here through openTeamChanged, so the old row buttons are
    // deleted later, after their own click is over.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const std::optional<Teams::Overview> &teams = m_model->teams()->teams();
    const std::optional<Teams::Workspace> &open = m_model->teams()->openTeam();
    // Hidden when there are no rows, so the empty container takes no space above the name field.
    m_teamRows->setVisible(teams && !teams->workspaces.empty());
    if (!teams)
        return;
    for (const Teams::Summary &team : teams->workspaces) {
        const bool isOpen = open && open->id == team.id;
        auto *b = new QPushButton(m_teamRows);
        b->setObjectName(QStringLiteral("teamRow"));
        b->setFlat(true);
        b->setCheckable(false);
        b->setCursor(Qt::PointingHandCursor);
        const QString caption = TeamPageRules::counted(team.members, tr("person"), tr("people")) +
                                QStringLiteral(" \u00B7 ") + Teams::title(team.role);
        // A button's own text is plain: names cannot turn into markup.
        b->setText((isOpen ? QStringLiteral("\u25C9  ") : QStringLiteral("\u25CB  ")) + team.name +
                   QStringLiteral("    ") + caption);
        // Name and caption are kept apart as properties because the visible text mixes them with
        // the circle; teamRows() reads them back.
        b->setProperty("caption", caption);
        b->setProperty("name", team.name);
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 0;"));
        const QString id = team.id;
        // The team state is the context here, not this tab, so opening a team doesn't hang on the
        // tab staying alive.
        connect(b, &QPushButton::clicked, this,
                [this, id] { QCoro::connect(m_model->teams()->openWorkspace(id), m_model->teams(), [] {}); });
        rows->addWidget(b);
        b->show();
    }
}

WorkspaceDetail *TeamSettings::detail() const { return m_detail; }

QStringList TeamSettings::teamRows() const {
    QStringList out;
    for (QAbstractButton *b : teamButtons())
        out << b->property("name").toString() + u'|' + b->property("caption").toString();
    return out;
}

// Goes through the layout and not the children: rows that were taken out but not yet deleted are
// still children, and would be listed twice.
QList<QAbstractButton *> TeamSettings::teamButtons() const {
    QList<QAbstractButton *> out;
    if (!m_teamRows)
        return out;
    for (int i = 0; i < m_teamRows->layout()->count(); ++i)
        if (auto *b = qobject_cast<QAbstractButton *>(m_teamRows->layout()->itemAt(i)->widget()))
            out << b;
    return out;
}

// Runs on typing and whenever the model starts or ends a change. The name field and the button are
// set and dropped together, so testing the button covers both.
void TeamSettings::updateCreate() {
    if (m_create)
        m_create->setEnabled(!trimmedTeamName(m_newName->text()).isEmpty() && !m_model->teams()->teamWorking());
}

void TeamSettings::create() {
    if (!m_newName || !m_model)
        return;
    // Return reaches this without passing the button, so the name is trimmed and tested again
    // here.
    const QString name = trimmedTeamName(m_newName->text());
    if (name.isEmpty())
        return;
    // The name is captured by value, so the request keeps what was typed at this moment even if
    // the field is edited while it runs.
    runTeamChangeClearing(*m_model, m_newName,
                          [name](QString token) { return createOperation(name, std::move(token)); });
}

void TeamSettings::rebuildOpenTeam() {
    const std::optional<Teams::Workspace> &open = m_model->teams()->openTeam();
    const bool shown = m_model->account()->signedIn() && open;
    // A newer record of the same team updates the detail in place: a rename
    // or an invite being typed stays.
    if (shown && m_detail && m_detail->update(*open))
        return;
    clear(m_openTeam);
    // The old detail is only marked for deletion, so the weak pointer wouldn't turn null until
    // later. Set by hand, it can't be updated in the meantime.
    m_detail = nullptr; // gone with the slot's contents
    if (!shown)
        return;
    // Another team, a new detail: nothing of the last team's stays.
    m_detail = new WorkspaceDetail(*m_model, *open, m_openTeam);
    m_openTeam->layout()->addWidget(m_detail);
    m_openTeam->show();
}

WorkflowSettings *TeamSettings::workflow() const { return m_workflow; }
SSOSettings *TeamSettings::sso() const { return m_sso; }

void TeamSettings::rebuildTeamTools() {
    const std::optional<Teams::Workspace> &open = m_model->teams()->openTeam();
    // An id stands for "the tools belong on screen for this team": signed in, a team open, and a
    // role that may manage it. Losing any of these gives no id, and the tools go.
    const std::optional<QString> id = m_model->account()->signedIn() && open && Teams::canManage(open->role)
                                          ? std::optional<QString>(open->id)
                                          : std::nullopt;
    // Built anew only for another team, so what is typed survives the team's own updates.
    if (id == m_toolsFor && (m_workflow || !id))
        return;
    // With team A built, an update of A returns above; a switch to B, or a lost role, changes the
    // id and comes here. The new key is stored before the early return, so the next call with no
    // id has nothing to do.
    m_toolsFor = id;
    clear(m_teamTools);
    if (!id)
        return;
    m_workflow = new WorkflowSettings(*m_model, *id, m_teamTools);
    m_sso = new SSOSettings(*m_model, *id, m_teamTools);
    m_teamTools->layout()->setSpacing(22);
    m_teamTools->layout()->addWidget(m_workflow);
    m_teamTools->layout()->addWidget(m_sso);
    m_teamTools->show();
}

// Lists what waits for consent first, then what was allowed before. The header and footer appear
// only when at least one of the two has a row.
void TeamSettings::rebuildOptIn() {
    clear(m_optIn);
    if (!m_model->account()->signedIn())
        return;
    const std::vector<MemberRuleRuns::Run> &pending = m_model->memberRules()->pendingMemberRules();
    const std::vector<AllowedMemberRule> allowed = allowedMemberRules();
    if (pending.empty() && allowed.empty())
        return;
    FormSection *s = replace(m_optIn, tr(optInHeader));
    s->setFooter(tr("A team admin's rule acts through your own accounts on this computer, so it runs only once you "
                    "allow it here."));
    const std::optional<Teams::Overview> &teams = m_model->teams()->teams();
    QSet<QString> shown;
    for (const MemberRuleRuns::Run &run : pending) {
        // One rule can have several runs waiting, but the answer is given per rule id. Three runs
        // of one rule make one row.
        if (shown.contains(run.rule.id))
            continue;
        shown.insert(run.rule.id);
        // The workspace id stands in until the team list is loaded or when the team isn't in it.
        QString teamName = run.workspace;
        if (teams)
            for (const Teams::Summary &t : teams->workspaces)
                if (t.id == run.workspace)
                    teamName = t.name;
        auto *deny = new QPushButton(tr("Don't Allow"));
        auto *allow = new QPushButton(tr("Allow"));
        const QString id = run.rule.id;
        connect(deny, &QPushButton::clicked, this, [this, id] { m_model->memberRules()->declineMemberRule(id); });
        connect(allow, &QPushButton::clicked, this, [this, id] {
            m_model->memberRules()->allowMemberRule(id);
            // The allowed rows come from the settings, so they are read again right after the
            // answer. The button being clicked survives this, as clear() defers its deletion.
            rebuildOptIn();
        });
        putSettingsRow(s, settingsRow(s,
                      toneText(MemberRuleRuns::actionTitle(run.rule) + QStringLiteral(" \u00B7 ") + teamName,
                               TextStyles::body(), NamedColor::Label, true),
                      {deny, allow}));
    }
    for (const AllowedMemberRule &rule : allowed) {
        auto *stop = new QPushButton(tr("Stop Allowing"));
        const QString id = rule.id;
        connect(stop, &QPushButton::clicked, this, [this, id] {
            m_model->memberRules()->revokeMemberRule(id);
            rebuildOptIn();
        });
        putSettingsRow(s, settingsRow(s, toneText(rule.title, TextStyles::body(), NamedColor::Label, true), {stop}));
    }
    m_optIn->show();
}

// An index out of range, or switches not built, gives null.
QCheckBox *TeamSettings::notifySwitch(int index) const { return m_switches.value(index); }

void TeamSettings::rebuildNotifications() {
    // These point into the slot's contents and must be dropped before it is cleared, so no handler
    // can reach a switch that is on its way out.
    m_switches.clear();
    m_email = nullptr;
    clear(m_notifications);
    const std::optional<Teams::Overview> &teams = m_model->teams()->teams();
    if (!m_model->account()->signedIn() || !teams || teams->workspaces.empty())
        return;
    FormSection *s = replace(m_notifications, tr("Notifications"));
    const TeamActivity::NotifyPrefs prefs = m_model->settings()->notifyPrefs();
    for (int i = 0; i < 5; ++i) {
        auto *box = new QCheckBox(tr(notifySwitchTitles[i]));
        // Set before toggled is connected, so building the section writes nothing back.
        box->setChecked(prefs.*notifySwitchFlags[i]);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            // The preferences are read afresh at each toggle and one flag is changed. A copy from
            // build time would undo what the other switches did since.
            TeamActivity::NotifyPrefs next = m_model->settings()->notifyPrefs();
            next.*notifySwitchFlags[i] = on;
            m_model->settings()->setNotifyPrefs(next);
        });
        m_switches << box;
        putSettingsRow(s, box);
    }
    // The e-mail choice is part of the inbox, so its switch waits until one is loaded;
    // inboxChanged then brings a rebuild.
    if (const std::optional<Discussion::Inbox> &inbox = m_model->inbox()->inbox()) {
        m_email = new QCheckBox(tr("Also email me when someone mentions me or assigns me an action item"));
        m_email->setChecked(inbox->emails);
        connect(m_email, &QCheckBox::toggled, this, [this](bool on) { m_model->inbox()->setNoticeEmails(on); });
        putSettingsRow(s, m_email);
    }
    s->setFooter(notifyFooter(prefs));
    m_notifications->show();
}

// Shows the last failed change and vanishes as soon as the model holds no problem. It has a slot
// of its own, so a failure moves no typed text elsewhere.
void TeamSettings::rebuildProblem() {
    clear(m_problem);
    const std::optional<QString> &problem = m_model->teams()->teamProblem();
    if (!m_model->account()->signedIn() || !problem)
        return;
    FormSection *s = replace(m_problem, QString());
    putSettingsRow(s, new TeamProblemRow(*problem));
    m_problem->show();
}

} // namespace doduvadiv::app
