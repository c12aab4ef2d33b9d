/*
 * Writes onboarding guides for the active team and keeps the shown list of its published ones.
 * startGuide launches write, which calls draftGuide, which collects guideMaterial, sends the
 * prompt to a runner and parses the reply; write then stores the draft and posts a notification.
 * saveGuide, setGuideLink and deleteGuide call the server first and update the list afterwards,
 * the first two through loadGuides. m_loads numbers the loads and m_applied holds the number of
 * the list on show, so late answers can be told apart. The coroutines may outlive the object, so
 * they check a QPointer after waiting before they touch members.
 */
#include "model/team/TeamGuides.h"

#include "model/settings/AppSettings.h"
#include "model/people/PeopleNotes.h"
#include "model/kit/Observable.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"
#include "model/workspace/AccountSession.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamState.h"

#include "base/Settings.h"
#include "team/Shares.h"
#include "team/TeamActivity.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>

namespace doduvadiv {

namespace {
QString roleTitle(Teams::Role role) {
    switch (role) {
    case Teams::Role::Owner:
        return QObject::tr("Owner");
    case Teams::Role::Admin:
        return QObject::tr("Admin");
    case Teams::Role::Member:
        return QObject::tr("Member");
    }
    return {};
}

// Turns a failed fetch into nullopt, so one recap that can't be read costs guideMaterial just that
// recap and not the whole draft. Both strings are taken by value because the coroutine keeps
// running after the caller's loop has moved on.
QCoro::Task<std::optional<Shares::Full>> fetchRecap(QString id, QString token) {
    try {
        co_return co_await Shares::get(std::move(id), std::move(token));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
} // namespace

TeamGuides::TeamGuides(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)),
      m_rows(new KeyedRows<TeamTools::Guide>([](const TeamTools::Guide &g) { return g.id; },
                                             [](const TeamTools::Guide &g) { return g.title; }, this)) {
    for (const GuideDraft &draft : store().all())
        m_drafts.insert(draft.team, draft);
}

QString TeamGuides::joinTeamFirst() { return tr("Join a team first."); }

GuideDraftStore TeamGuides::store() const {
    return GuideDraftStore(QDir(m_n.workspace.folder).filePath(QStringLiteral("guide-drafts.json")));
}

void TeamGuides::setProblem(std::optional<QString> problem) {
    assignObservable(this, m_problem, std::move(problem), &TeamGuides::guideProblemChanged);
}

void TeamGuides::setReviewGuideDraft(bool review) {
    assignObservable(this, m_review, review, &TeamGuides::reviewGuideDraftChanged);
}

void TeamGuides::setOpenGuide(std::optional<QString> id) {
    assignObservable(this, m_openGuide, std::move(id), &TeamGuides::openGuideChanged);
}

void TeamGuides::setGuides(std::vector<TeamTools::Guide> guides) {
    // Forgotten even when the list turns out equal: m_reply may only describe a list that
    // loadGuides itself set, and this setter is also reached from deleteGuide and from outside.
    // loadGuides therefore has to call keep after setGuides, not before.
    m_reply.forget();
    if (!assignObservable(this, m_guides, std::move(guides), &TeamGuides::teamGuidesChanged))
        return;
    m_rows->update(m_guides);
}

void TeamGuides::showWriting(const QString &team) {
    if (m_writing.contains(team))
        return;
    m_writing.insert(team);
    Q_EMIT writingGuidesChanged();
}

// ---- drafting ------------------------------------------------------------------

QCoro::Task<OnboardingGuide::Material> TeamGuides::guideMaterial(QString focus) {
    OnboardingGuide::Material material;
    material.team = m_n.teams->activeTeamName();
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!team)
        co_return material;
    const QString token = m_n.account->token();
    QPointer<TeamGuides> self(this);
    std::vector<Shares::Listed> listed;
    try {
        listed = co_await Shares::list(*team, token);
    } catch (const std::exception &) {
    }
    if (qsizetype(listed.size()) > materialRecaps)
        listed.resize(size_t(materialRecaps));
    // All at once (tasks start when made), then taken in list order.
    std::vector<QCoro::Task<std::optional<Shares::Full>>> fetches;
    fetches.reserve(listed.size());
    for (const Shares::Listed &entry : listed)
        fetches.push_back(fetchRecap(entry.id, token));
    // fetches[i] and listed[i] stay paired because neither vector changes order or size after the
    // loop above; the date comes from the listing, the rest from the fetched recap. Waiting one by
    // one takes about as long as the slowest fetch, since they are all running already.
    for (size_t i = 0; i < fetches.size(); ++i) {
        std::optional<Shares::Full> full = co_await std::move(fetches[i]);
        if (!full)
            continue;
        material.recaps.push_back(OnboardingGuide::Recap{.title = full->recap.title,
                                                         .date = listed[i].startDate(),
                                                         .summary = full->recap.summary,
                                                         .keyPoints = full->recap.keyPoints});
    }
    if (!self)
        co_return material;
    const std::optional<OrgChart> &chart = m_n.people->orgChart();
    // The org chart is preferred because it also gives department and manager. Without one, the
    // members of the open team stand in, with the role as title, but only when the open team is
    // the one being written for; another team's members must not get into the guide.
    if (chart && !chart->members.empty()) {
        for (const OrgChart::Member &member : chart->members) {
            const std::optional<OrgChart::Member> manager = chart->manager(member);
            material.people.push_back({member.name, member.title, member.department,
                                       manager ? std::optional<QString>(manager->name) : std::nullopt});
        }
    } else if (const std::optional<Teams::Workspace> &open = m_n.teams->openTeam(); open && open->id == *team) {
        for (const Teams::Member &member : open->members)
            material.people.push_back({member.displayName(), roleTitle(member.role), std::nullopt, std::nullopt});
    }
    material.team = m_n.teams->activeTeamName();
    material.focus = focus.trimmed();
    for (const TeamTools::Term &term : m_n.glossary->teamGlossary().value(*team))
        material.terms.push_back({term.term, term.meaning});
    co_return material;
}

QCoro::Task<TeamGuides::Result<TeamGuides::Written>> TeamGuides::draftGuide(QString focus, bool searchSources,
                                                                          QString team) {
    if (!m_n.workspace.providers->isConfigured())
        co_return GuideError{tr("Set up an AI provider in Profile & Settings first.")};
    QPointer<TeamGuides> self(this);
    const OnboardingGuide::Material material = co_await guideMaterial(std::move(focus));
    if (!self)
        co_return GuideError{QString()};
    if (material.isEmpty() && !searchSources)
        co_return GuideError{
            tr("There's nothing to write from yet. Add team glossary terms or share a few recaps first.")};
    LLMRunnerPtr runner = m_n.workspace.runners->runner(Purpose::Research);
    const QString prompt = OnboardingGuide::prompt(material, searchSources, m_n.workspace.clock->now());
    QString reply;
    try {
        reply = co_await runner->run(prompt, searchSources ? LLMMode::Workspace : LLMMode::Fast);
    } catch (const std::exception &error) {
        co_return GuideError{tr("Couldn't write the guide: ") + describe(error)};
    }
    if (!self)
        co_return GuideError{QString()};
    m_n.workspace.log->write(QStringLiteral("guide: drafted %1 characters from %2 recaps, %3 terms")
                       .arg(reply.size())
                       .arg(material.recaps.size())
                       .arg(material.terms.size()));
    const OnboardingGuide::Parsed parsed = OnboardingGuide::parse(reply, tr("Welcome to %1").arg(team));
    co_return Written{parsed.title, parsed.body};
}

void TeamGuides::startGuide(const QString &focus, bool searchSources) {
    const std::optional<QString> team = m_n.teams->activeTeamID();
    // One draft at a time per team: a second start while the first is running does nothing, yet
    // another team can be written for meanwhile.
    if (!team || m_writing.contains(*team))
        return;
    m_writing.insert(*team);
    Q_EMIT writingGuidesChanged();
    // Must come before the launch. A task runs at once up to its first real wait, so with no
    // provider configured write fails inside the next statement, sets m_problem and takes the team
    // out of m_writing; clearing the problem afterwards would wipe that message.
    setProblem(std::nullopt);
    QCoro::connect(write(*team, m_n.teams->activeTeamName(), focus, searchSources), this, [] {});
}

QCoro::Task<void> TeamGuides::write(QString team, QString teamName, QString focus, bool searchSources) {
    QPointer<TeamGuides> self(this);
    const GuideDraftStore drafts = store();
    Result<Written> result = co_await draftGuide(focus, searchSources, teamName);
    if (!self)
        co_return;
    // Done for success and failure alike, ahead of the branch; a team left in m_writing would make
    // startGuide ignore it for as long as this object lives.
    m_writing.remove(team);
    Q_EMIT writingGuidesChanged();
    if (const auto *error = std::get_if<GuideError>(&result)) {
        // m_problem is one slot for whichever team is active, so a failure for a team the user has
        // since left is dropped.
        if (m_n.teams->activeTeamID() == team)
            setProblem(error->message);
        co_return;
    }
    const Written &written = std::get<Written>(result);
    const GuideDraft draft{.team = team, .title = written.title, .body = written.body, .focus = focus,
                           .created = m_n.workspace.clock->now()};
    // The team id was fixed at the start, so switching teams while the model writes doesn't file
    // the draft under the wrong team. In m_drafts it replaces the team's earlier draft.
    drafts.save(draft);
    m_drafts.insert(team, draft);
    Q_EMIT guideDraftsChanged();
    m_n.workspace.notifier->post(QStringLiteral("guide-draft-") + team, tr("Your onboarding guide is ready"),
                       tr("Review “%1” and share it with %2.").arg(draft.title, teamName),
                       {{QStringLiteral("guideDraft"), team}});
}

void TeamGuides::discardGuideDraft() {
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!team)
        return;
    store().clear(*team);
    if (m_drafts.remove(*team))
        Q_EMIT guideDraftsChanged();
}

bool TeamGuides::openGuideDraftFromNotification(const QString &team) {
    if (m_n.teams->activeTeamID() != team)
        return false;
    setReviewGuideDraft(true);
    return true;
}

// ---- publishing ----------------------------------------------------------------

QCoro::Task<void> TeamGuides::loadGuides() {
    if (m_n.workspace.demo)
        co_return;
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!m_n.account->signedIn() || !team) {
        // Raising both counters outdates loads still in flight: with m_loads at 3, both become 4,
        // and load 3 is later turned away by 3 <= 4. Otherwise its answer could bring back the
        // guides of a team that is no longer active.
        m_applied = ++m_loads;
        setGuides({});
        co_return;
    }
    QPointer<TeamGuides> self(this);
    const quint64 generation = m_n.account->generation();
    const quint64 load = ++m_loads;
    QByteArray reply;
    try {
        reply = co_await TeamTools::guidesReply(*team, m_n.account->token());
    } catch (const std::exception &) {
        co_return;
    }
    // A load answering after a newer one was shown is stale; one overtaken by
    // a newer load still in flight shows its list (a caller waits for it).
    if (!self || m_n.account->generation() != generation || load <= m_applied)
        co_return;
    // The same guides as last time were shown and announced then.
    if (m_reply.same(*team, reply)) {
        m_applied = load;
        co_return;
    }
    std::vector<TeamTools::Guide> guides;
    try {
        guides = TeamTools::guidesIn(reply);
    } catch (const std::exception &) {
        co_return;
    }
    m_applied = load;
    setGuides(guides);
    m_reply.keep(*team, std::move(reply));
    const QVariant stored = Settings::value(knownKey);
    // A missing value stays nullopt and isn't turned into an empty list, so newGuides can tell a
    // first load from one where no guide was known.
    const std::optional<QStringList> known =
        stored.isValid() ? std::optional<QStringList>(AppSettings::textList(stored)) : std::nullopt;
    const std::optional<AccountClient::Account> &account = m_n.account->account();
    const std::vector<TeamTools::Guide> fresh = TeamActivity::newGuides(
        guides, known, account ? std::optional<QString>(account->email) : std::nullopt);
    QStringList ids;
    for (const TeamTools::Guide &guide : guides)
        ids.append(guide.id);
    // Stored ahead of the preference check, so guides that arrive while these notifications are
    // off count as known and aren't announced once they are turned on.
    Settings::setValue(knownKey, ids);
    if (!m_n.workspace.settings->notifyPrefs().guides || fresh.empty())
        co_return;
    const TeamTools::Guide &first = fresh.front();
    m_n.workspace.notifier->post(QStringLiteral("guide-") + first.id,
                       tr("%1 shared an onboarding guide").arg(first.addedBy.displayName()), first.title,
                       {{QStringLiteral("guide"), first.id}});
}

QCoro::Task<TeamGuides::Result<TeamTools::Guide>> TeamGuides::saveGuide(std::optional<QString> id, QString title,
                                                                      QString body) {
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!team)
        co_return GuideError{joinTeamFirst()};
    QPointer<TeamGuides> self(this);
    TeamTools::Guide saved;
    try {
        saved = co_await TeamTools::saveGuide(id, std::move(title), std::move(body), *team, m_n.account->token());
    } catch (const std::exception &error) {
        co_return GuideError{AccountClient::message(error)};
    }
    if (!self)
        co_return saved;
    // No id means a newly published guide, which uses up the team's draft; saving changes to an
    // existing guide leaves the draft alone.
    if (!id) {
        store().clear(*team);
        if (m_drafts.remove(*team))
            Q_EMIT guideDraftsChanged();
    }
    // The new id is recorded before loadGuides runs, which would otherwise find the user's own
    // guide missing from the known ones and pass it to newGuides as unknown.
    QStringList known = AppSettings::textList(Settings::value(knownKey));
    known.append(saved.id);
    Settings::setValue(knownKey, known);
    co_await loadGuides();
    co_return saved;
}

QCoro::Task<TeamGuides::Result<std::optional<QString>>> TeamGuides::setGuideLink(TeamTools::Guide guide, bool on,
                                                                               int days) {
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!team)
        co_return GuideError{joinTeamFirst()};
    QPointer<TeamGuides> self(this);
    TeamTools::GuideLink link;
    try {
        link = co_await TeamTools::guideLink(guide.id, on, days, *team, m_n.account->token());
    } catch (const std::exception &error) {
        co_return GuideError{AccountClient::message(error)};
    }
    if (link.linkURL)
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            gui->clipboard()->clear();
            gui->clipboard()->setText(*link.linkURL);
        }
    if (self)
        co_await loadGuides();
    co_return link.linkURL;
}

// Returns nullopt on success and the message to show on failure, the reverse of a usual optional
// result.
QCoro::Task<std::optional<QString>> TeamGuides::deleteGuide(TeamTools::Guide guide) {
    const std::optional<QString> team = m_n.teams->activeTeamID();
    if (!team)
        co_return joinTeamFirst();
    QPointer<TeamGuides> self(this);
    try {
        co_await TeamTools::deleteGuide(guide.id, *team, m_n.account->token());
    } catch (const std::exception &error) {
        co_return AccountClient::message(error);
    }
    if (self) {
        // A load already under way read the guide before it was deleted.
        m_applied = ++m_loads;
        // Removed from a copy, so that setGuides can compare it with the old list and signal the
        // change; no new load is needed. A load 7 under way is shut out by the counter, now 8, as
        // 7 <= 8.
        std::vector<TeamTools::Guide> guides = m_guides;
        std::erase_if(guides, [&](const TeamTools::Guide &g) { return g.id == guide.id; });
        setGuides(std::move(guides));
    }
    co_return std::nullopt;
}

} // namespace doduvadiv
