/*
 * Keeps two maps by upper-case meeting identifier: the user's shares, filled from the server, and
 * the link addresses, read from disk at start. loadShares replaces the shares with a server reply;
 * save sends one recap and updates both maps from the answer, and shareRecap and reshareIfShared
 * both go through it. Network calls suspend, so the code after them checks that the object still
 * exists. Saves that end while a load waits are noted and laid over its older reply.
 */
#include "model/team/SharedRecaps.h"

#include "model/kit/Observable.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/workspace/AccountSession.h"

#include <QFile>
#include <QPointer>

namespace doduvadiv {

// m_store reads the folder from m_n because the parameter has been moved from by then, so m_n must
// stay declared before m_store.
SharedRecaps::SharedRecaps(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)), m_store(ShareLinkStore::in(m_n.workspace.folder)) {
    m_links = m_store.load();
}

std::optional<Shares::Mine> SharedRecaps::share(const QString &meetingID) const {
    const auto it = m_myShares.constFind(meetingID.toUpper());
    if (it == m_myShares.constEnd())
        return std::nullopt;
    return *it;
}

// Needs both sources: the share must say it has a link, and this computer must hold the address.
// Until a load or save fills m_myShares, a stored address is not given out.
std::optional<QString> SharedRecaps::shareLink(const QString &meetingID) const {
    const std::optional<Shares::Mine> mine = share(meetingID);
    if (!mine || !mine->hasLink)
        return std::nullopt;
    const auto it = m_links.constFind(meetingID.toUpper());
    if (it == m_links.constEnd())
        return std::nullopt;
    return *it;
}

QString SharedRecaps::yourName() const {
    if (const auto &account = m_n.account->account(); account && account->name && !account->name->isEmpty())
        return *account->name;
    if (!m_n.workspace.data->profile().name.isEmpty())
        return m_n.workspace.data->profile().name;
    return tr("Me");
}

QCoro::Task<void> SharedRecaps::loadShares() {
    if (m_n.workspace.demo || !m_n.account->signedIn())
        co_return;
    QPointer<SharedRecaps> self(this);
    const quint64 generation = m_n.account->generation();
    // Compared again after the wait: with two loads running, the first holds 1 while m_loads is 2,
    // so its reply is dropped even if it arrives last.
    const quint64 load = ++m_loads;
    // Counted until this load ends, whichever way it ends.
    struct Loading {
        QPointer<SharedRecaps> owner;
        explicit Loading(SharedRecaps *recaps) : owner(recaps) { ++owner->m_loading; }
        Loading(const Loading &) = delete;
        Loading &operator=(const Loading &) = delete;
        ~Loading() {
            // The notes go when the last waiting load ends: with two under way the count falls
            // from 2 to 1 and they stay for the newer reply.
            if (owner && --owner->m_loading == 0)
                owner->m_savedWhileLoading.clear();
        }
    } loading(this);
    std::optional<std::vector<Shares::Mine>> list;
    try {
        list = co_await Shares::mine(m_n.account->token());
    } catch (const std::exception &) {
    }
    // A failure, a sign-out or a newer load meanwhile: this reply is stale.
    if (!self || !list || m_n.account->generation() != generation || m_loads != load)
        co_return;
    QMap<QString, Shares::Mine> map;
    // If the reply lists a meeting twice, the first entry wins.
    for (Shares::Mine &mine : *list)
        if (!map.contains(mine.meetingId))
            map.insert(mine.meetingId, std::move(mine));
    for (auto it = m_savedWhileLoading.cbegin(); it != m_savedWhileLoading.cend(); ++it) {
        if (*it)
            map.insert(it.key(), **it);
        else
            map.remove(it.key());
    }
    assignObservable(this, m_myShares, std::move(map), &SharedRecaps::mySharesChanged);
}

QCoro::Task<std::optional<QString>> SharedRecaps::shareRecap(QString meetingID, std::optional<QString> workspace,
                                                            bool withTranscript, Shares::LinkMode link, int linkDays) {
    return save(std::move(meetingID), std::move(workspace), withTranscript, link, linkDays, true);
}

void SharedRecaps::reshareIfShared(const QString &meetingID) {
    if (!m_n.account->signedIn())
        return;
    const std::optional<Shares::Mine> mine = share(meetingID);
    if (!mine)
        return;
    // Workspace and transcript choice come from the share as last known, so a meeting not yet in
    // m_myShares is not sent again. The returned text, an error included, is dropped.
    QCoro::connect(save(meetingID, mine->workspace, mine->withTranscript, Shares::LinkMode::Keep, 30, false), this,
                   [](const std::optional<QString> &) {});
}

QCoro::Task<std::optional<QString>> SharedRecaps::save(QString meetingID, std::optional<QString> workspace,
                                                       bool withTranscript, Shares::LinkMode link, int linkDays,
                                                       bool runRules) {
    const MeetingRecord *found = m_n.workspace.meetings->find(meetingID.toUpper());
    if (!found)
        co_return std::nullopt;
    // Copied because the list may change while this coroutine is suspended; the title is still
    // needed for the log afterwards.
    const MeetingRecord meeting = *found;
    if (meeting.personal.value_or(false))
        co_return tr("Personal meetings can't be shared.");
    const QString you = yourName();
    Shares::Recap recap = Shares::Recap::of(meeting, withTranscript, you, m_n.workspace.clock->now());
    QPointer<SharedRecaps> self(this);
    std::optional<Shares::Saved> saved;
    try {
        saved = co_await Shares::save(recap, meeting.id.toUpper(), workspace, link, linkDays, m_n.account->token());
    } catch (const std::exception &error) {
        // A failed request leaves both maps and the link file as they were.
        co_return AccountClient::message(error);
    }
    if (!self)
        co_return std::nullopt;
    const QString key = meetingID.toUpper();
    // Copied after the wait, so links changed by other saves meanwhile are kept.
    QMap<QString, QString> links = m_links;
    if (saved && saved->linkURL)
        links.insert(key, *saved->linkURL);
    // A reply that has a link but brings no address leaves the stored one in place. Without a
    // link, or without a saved share at all, the address is removed.
    if (!saved || !saved->hasLink)
        links.remove(key);
    assignObservable(this, m_links, std::move(links), &SharedRecaps::shareLinksChanged);
    m_store.save(m_links);
    QMap<QString, Shares::Mine> shares = m_myShares;
    std::optional<Shares::Mine> mine;
    if (saved)
        mine = Shares::Mine{.id = saved->id,
                            .meetingId = key,
                            .workspace = saved->workspace,
                            .withTranscript = withTranscript,
                            .hasLink = saved->hasLink,
                            .linkExpires = saved->linkExpires};
    if (mine)
        shares.insert(key, *mine);
    else
        shares.remove(key);
    // An empty value is noted too: it makes the waiting load remove the meeting instead of
    // bringing it back from its older reply.
    if (m_loading > 0)
        m_savedWhileLoading.insert(key, mine);
    assignObservable(this, m_myShares, std::move(shares), &SharedRecaps::mySharesChanged);
    const bool linked = saved && saved->hasLink;
    m_n.workspace.log->write(QStringLiteral("share: ") + meeting.displayTitle() + QStringLiteral(" → ") +
                   workspace.value_or(QStringLiteral("no workspace")) + QStringLiteral(", link ") +
                   (linked ? QStringLiteral("true") : QStringLiteral("false")));
    // The event is built from the recap that was sent, so it matches the share even if the meeting
    // has changed since.
    if (runRules && saved && saved->memberRules && workspace)
        Q_EMIT memberRulesWanted(*saved->memberRules, *workspace,
                                 MemberRules::Event(recap.title, you, recap.summary, recap.actionItems));
    co_return std::nullopt;
}

} // namespace doduvadiv
