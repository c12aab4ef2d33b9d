/*
 * Keeps the active team's notices and the action items assigned to the user up to date with the
 * server. A timer runs loadInbox, which first sees to the teams and the glossary, then fetches
 * notices and assigned items, and afterwards has the guides, recipes and meeting counts refreshed
 * in turn. New unread notices pass through announce to become local notifications. Marking read
 * and switching e-mails change the shown inbox first and tell the server in the background.
 * setInbox and setAssigned also forget the last reply, so that the next load applies the server's
 * state afresh.
 */
#include "model/team/TeamInbox.h"

#include "model/recipes/RecipeActions.h"

#include "model/settings/AppSettings.h"
#include "model/workspace/AccountSession.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamGuides.h"
#include "model/team/TeamInsightsState.h"
#include "model/team/TeamState.h"

#include "base/Settings.h"

namespace doduvadiv {

TeamInbox::TeamInbox(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)),
      m_noticeRows(new KeyedRows<Discussion::Notice>([](const Discussion::Notice &n) { return n.id; }, &headline, this)),
      m_assignedRows(new KeyedRows<Discussion::Assigned>([](const Discussion::Assigned &a) { return a.id(); },
                                                         [](const Discussion::Assigned &a) { return a.item; }, this)) {}

QString TeamInbox::headline(const Discussion::Notice &notice) {
    QString middle;
    switch (notice.kind) {
    case Discussion::Notice::Kind::Mention:
        middle = tr(" mentioned you on “");
        break;
    case Discussion::Notice::Kind::Comment:
        middle = tr(" commented on “");
        break;
    case Discussion::Notice::Kind::Assign:
        middle = tr(" assigned you an action item from “");
        break;
    case Discussion::Notice::Kind::Done:
        middle = tr(" finished an action item from “");
        break;
    }
    return notice.actor.displayName() + middle + notice.title + QStringLiteral("”");
}

void TeamInbox::setInbox(std::optional<Discussion::Inbox> inbox) {
    m_noticesReply.forget();
    if (inbox == m_inbox)
        return;
    m_inbox = std::move(inbox);
    m_noticeRows->update(m_inbox ? m_inbox->notifications : std::vector<Discussion::Notice>());
    Q_EMIT inboxChanged();
}

void TeamInbox::setAssigned(std::vector<Discussion::Assigned> assigned) {
    m_assignedReply.forget();
    if (assigned == m_assigned)
        return;
    m_assigned = std::move(assigned);
    m_assignedRows->update(m_assigned);
    Q_EMIT assignedChanged();
}

void TeamInbox::setOpenSharedRecap(std::optional<QString> shareID) {
    if (shareID == m_openSharedRecap)
        return;
    m_openSharedRecap = std::move(shareID);
    Q_EMIT openSharedRecapChanged();
}

void TeamInbox::clear() {
    // Makes a loadInbox still waiting for a reply see another number and drop it; it could
    // otherwise refill what is emptied here.
    ++m_loads;
    setInbox(std::nullopt);
    setAssigned({});
}

// ---- the timer -------------------------------------------------------------------

void TeamInbox::startTeamUpdates() {
    if (m_n.workspace.demo)
        return;
    stopTeamUpdates();
    m_timer = new QTimer(this);
    m_timer->setInterval(m_n.interval);
    QPointer<TeamInbox> self(this);
    connect(m_timer, &QTimer::timeout, this, [self] {
        if (self)
            QCoro::connect(self->loadInbox(), self.data(), [] {});
    });
    m_timer->start();
    QCoro::connect(loadInbox(), this, [] {});
}

// Deleting the timer also resets the QPointer, so stopping twice is harmless, and startTeamUpdates
// can stop first to end up with a single timer.
void TeamInbox::stopTeamUpdates() { delete m_timer.data(); }

// ---- loading ---------------------------------------------------------------------

QCoro::Task<void> TeamInbox::loadInbox() {
    if (m_n.workspace.demo)
        co_return;
    if (!m_n.account->signedIn()) {
        clear();
        co_return;
    }
    QPointer<TeamInbox> self(this);
    const quint64 generation = m_n.account->generation();
    auto stale = [&] { return !self || m_n.account->generation() != generation; };
    // Without the teams there is no active team: every notice would be
    // dropped, the shown list emptied and old notices announced again later.
    if (!m_n.teams->teams()) {
        co_await m_n.teams->loadTeams();
        if (stale())
            co_return;
    }
    const std::optional<QDateTime> glossaryLoaded = m_n.glossary->teamGlossaryLoaded();
    // A glossary loaded 600 s ago is left alone, one loaded 601 s ago is fetched again, as is one
    // with no load time.
    if (!glossaryLoaded || glossaryLoaded->secsTo(m_n.workspace.clock->now()) > glossaryInterval) {
        co_await m_n.glossary->loadTeamGlossary();
        if (stale())
            co_return;
    }
    const quint64 load = ++m_loads;
    // One read for the tick's calls; the session keeps it in memory anyway.
    const QString token = m_n.account->token();
    QByteArray reply;
    try {
        reply = co_await Discussion::inboxReply(token);
    } catch (const std::exception &) {
        co_return;
    }
    // Only the newest run goes on: if run 6 starts its fetch while run 5 waits, 5 stops here even
    // when 6 has yet to answer. TeamGuides::loadGuides is more lenient and shows the older list
    // meanwhile.
    if (stale() || m_loads != load)
        co_return;
    const std::optional<QString> team = m_n.teams->activeTeamID();
    // The request names no team; the active one is only applied as a filter below. Without the
    // scope, a switch of team with an unchanged reply would keep the old team's notices on show.
    const QString scope = team.value_or(QString());
    // The same notices as last time were announced and shown then.
    if (!m_noticesReply.same(scope, reply)) {
        Discussion::Inbox server;
        try {
            server = Discussion::Inbox::fromReply(reply);
        } catch (const std::exception &) {
            co_return;
        }
        std::vector<Discussion::Notice> kept;
        std::vector<Discussion::Notice> unread;
        if (team)
            for (Discussion::Notice &notice : server.notifications) {
                if (notice.workspace != team)
                    continue;
                // Copied before the move below empties the notice. With five notices, three of
                // them for this team and two of those unread, kept gets 3 and unread 2, which is
                // also the count put in the inbox.
                if (!notice.read)
                    unread.push_back(notice);
                kept.push_back(std::move(notice));
            }
        if (team)
            announce(unread);
        setInbox(
            Discussion::Inbox{.notifications = std::move(kept), .unread = qint64(unread.size()), .emails = server.emails});
        // Must follow setInbox, because that forgets the kept reply.
        m_noticesReply.keep(scope, std::move(reply));
    }

    // A failure here doesn't end the run as one for the notices does; items stays empty and the
    // guides, recipes and counts still get their turn.
    std::optional<QByteArray> items;
    try {
        items = co_await Discussion::assignedReply(token);
    } catch (const std::exception &) {
    }
    if (stale() || m_loads != load)
        co_return;
    if (!items || !m_assignedReply.same(scope, *items)) {
        std::optional<std::vector<Discussion::Assigned>> mine;
        if (items)
            try {
                mine = Discussion::assignedIn(*items);
            } catch (const std::exception &) {
            }
        // A failed call or an unreadable reply keeps the items shown.
        std::vector<Discussion::Assigned> shown = mine ? std::move(*mine) : m_assigned;
        // Runs on the items already shown too, so when the call fails after a change of team, the
        // old team's items still go.
        std::erase_if(shown, [&](const Discussion::Assigned &a) { return !team || a.workspace != team; });
        setAssigned(std::move(shown));
        if (mine)
            m_assignedReply.keep(scope, std::move(*items));
    }

    co_await m_n.guides->loadGuides();
    if (stale())
        co_return;
    co_await m_n.recipes->loadTeamRecipes();
    if (stale())
        co_return;
    co_await m_n.insights->syncMeetingCounts();
}

void TeamInbox::announce(const std::vector<Discussion::Notice> &unread) {
    const QVariant stored = Settings::value(AccountSession::noticesShownKey);
    const std::optional<QStringList> shown =
        stored.isValid() ? std::optional<QStringList>(AppSettings::textList(stored)) : std::nullopt;
    const TeamActivity::Announce result = TeamActivity::toAnnounce(unread, shown, m_n.workspace.settings->notifyPrefs());
    // Stored even when there is nothing to post, and before posting, so the next load compares
    // with what this one decided to remember.
    Settings::setValue(AccountSession::noticesShownKey, result.remember);
    if (result.post.empty())
        return;
    const Discussion::Notice &first = result.post.front();
    if (result.post.size() == 1) {
        m_n.workspace.notifier->post(QStringLiteral("team-") + first.id, headline(first), first.text,
                           {{QStringLiteral("share"), first.shareId}});
        return;
    }
    QStringList lines;
    // Several notices become one notification: with five, the title counts 5 and the text holds
    // the first three headlines.
    for (size_t i = 0; i < result.post.size() && qsizetype(i) < summaryLines; ++i)
        lines.append(headline(result.post[i]));
    m_n.workspace.notifier->post(QStringLiteral("team-") + first.id, tr("%1 updates from your team").arg(result.post.size()),
                       lines.join(QLatin1Char('\n')), {{QStringLiteral("team"), QStringLiteral("1")}});
}

// ---- marking read, e-mails -------------------------------------------------------

void TeamInbox::readNotices(const QString &shareId) {
    if (!m_inbox)
        return;
    QStringList ids;
    for (const Discussion::Notice &n : m_inbox->notifications)
        if (n.shareId == shareId && !n.read)
            ids.append(n.id);
    if (!ids.isEmpty())
        markNoticesRead(ids);
}

void TeamInbox::markNoticesRead(const std::optional<QStringList> &ids) {
    if (!m_inbox)
        return;
    Discussion::Inbox inbox = *m_inbox;
    QStringList marked;
    qint64 unread = 0;
    for (Discussion::Notice &n : inbox.notifications) {
        // Without ids every notice held here is marked, those already read included. The count is
        // then taken afresh: of four notices with three unread, marking two of the unread leaves
        // 1.
        if (!ids || ids->contains(n.id)) {
            n.read = true;
            marked.append(n.id);
        }
        unread += n.read ? 0 : 1;
    }
    inbox.unread = unread;
    setInbox(std::move(inbox));
    // "All" means this team's notices here: the server's "all" would take
    // every other team's too.
    const QStringList send = ids ? *ids : marked;
    if (send.isEmpty())
        return;
    // The lambda captures nothing and takes its data as parameters, since those are kept in the
    // coroutine while captures would die with the temporary lambda. A failed call is ignored:
    // setInbox has forgotten the reply, so the next load shows the server's state again.
    QCoro::connect(
        [](QStringList ids, QString token) -> QCoro::Task<void> {
            try {
                co_await Discussion::markRead(std::move(ids), std::move(token));
            } catch (const std::exception &) {
            }
        }(send, m_n.account->token()),
        this, [] {});
}

void TeamInbox::setNoticeEmails(bool on) {
    if (m_inbox) {
        Discussion::Inbox inbox = *m_inbox;
        inbox.emails = on;
        setInbox(std::move(inbox));
    }
    // The call may outlast TeamState, so the failure message goes through a QPointer. The switch
    // isn't turned back on failure; the next successful load brings the server's value.
    QPointer<TeamState> teams(m_n.teams);
    QCoro::connect(
        [](bool on, QString token, QPointer<TeamState> teams) -> QCoro::Task<void> {
            try {
                co_await Discussion::setEmails(on, std::move(token));
            } catch (const std::exception &error) {
                if (teams)
                    teams->setTeamProblem(AccountClient::message(error));
            }
        }(on, m_n.account->token(), teams),
        this, [] {});
}

} // namespace doduvadiv
