/*
 * Holds the glossary map of all teams in memory and shows the active team's part as rows. Loads,
 * saves and deletes ask the server first and change the map after it answers. Changes then pass
 * through mapChanged, which queues the file write, refreshes the rows and signals observers. After
 * each wait the code compares the account generation, so a reply from an earlier sign-in does not
 * touch the map.
 */
#include "model/team/TeamGlossary.h"

#include "model/workspace/AccountSession.h"

#include <QPointer>
#include <algorithm>

namespace doduvadiv {

TeamGlossary::TeamGlossary(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)), m_store(TeamGlossaryStore::in(m_n.workspace.folder)),
      m_rows(new KeyedRows<TeamTools::Term>([](const TeamTools::Term &t) { return t.id; },
                                            [](const TeamTools::Term &t) { return t.term; }, this)) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_map = m_store.load();
    updateRows();
}

void TeamGlossary::updateRows() {
    // A lasting empty list lets both branches below be references, so the team's terms are not
    // copied just to update the rows.
    static const std::vector<TeamTools::Term> none;
    const std::optional<QString> team = m_n.team->activeTeamID();
    const auto it = team ? m_map.constFind(*team) : m_map.constEnd();
    m_rows->update(it != m_map.constEnd() ? *it : none);
}

void TeamGlossary::setMap(TeamGlossaryStore::Map map) {
    m_map = std::move(map);
    mapChanged();
}

void TeamGlossary::mapChanged() {
    // The kept reply describes the map before this change. If it stayed, an identical reply from
    // the server would be skipped although the map now differs.
    m_reply.forget();
    // The store and map are captured by value, so the write does not read members that the main
    // thread may be changing.
    m_writes.post([store = m_store, map = m_map] { store.save(map); });
    updateRows();
    Q_EMIT teamGlossaryChanged();
}

void TeamGlossary::clear() { setMap({}); }

void TeamGlossary::setTerms(const QString &team, std::vector<TeamTools::Term> terms) {
    TeamGlossaryStore::Map map = m_map;
    map.insert(team, std::move(terms));
    setMap(std::move(map));
}

QCoro::Task<void> TeamGlossary::loadTeamGlossary() {
    if (m_n.workspace.demo || !m_n.account->signedIn())
        co_return;
    const std::optional<QString> team = m_n.team->activeTeamID();
    if (!team)
        co_return;
    QPointer<TeamGlossary> self(this);
    const quint64 generation = m_n.account->generation();
    std::optional<QByteArray> reply;
    try {
        reply = co_await TeamTools::glossaryReply(*team, m_n.account->token());
    } catch (const std::exception &) {
    }
    // A sign-out meanwhile emptied the map: this reply must not fill it again.
    if (!self || m_n.account->generation() != generation)
        co_return;
    m_loaded = m_n.workspace.clock->now();
    // The same bytes as last time, with the map unchanged since, mean there is nothing to parse or
    // compare.
    if (reply && m_reply.same(*team, *reply))
        co_return;
    std::optional<std::vector<TeamTools::Term>> fetched;
    if (reply)
        try {
            fetched = TeamTools::glossaryTerms(*reply);
        } catch (const std::exception &) {
        }
    // Applied to the map as it is now, so a save or delete of another team
    // that ended meanwhile stays.
    std::vector<TeamTools::Term> terms = fetched ? std::move(*fetched) : m_map.value(*team);
    if (!m_map.contains(*team) || m_map.value(*team) != terms) {
        TeamGlossaryStore::Map map = m_map;
        map.insert(*team, std::move(terms));
        setMap(std::move(map));
    }
    // Must come after setMap, because mapChanged forgets the kept reply. A reply that did not
    // parse is not kept, so the next load tries it again.
    if (fetched)
        m_reply.keep(*team, std::move(*reply));
}

std::vector<GlossaryEntry> TeamGlossary::teamTerms() const {
    const std::optional<QString> team = m_n.team->activeTeamID();
    if (!team)
        return {};
    const QString source = tr("%1 glossary").arg(m_n.team->activeTeamName());
    std::vector<GlossaryEntry> entries;
    const auto it = m_map.constFind(*team);
    if (it == m_map.constEnd())
        return {};
    entries.reserve(it->size());
    for (const TeamTools::Term &term : *it)
        entries.emplace_back(term.term, term.meaning, source, false);
    return entries;
}

QCoro::Task<std::optional<QString>> TeamGlossary::saveTeamTerm(QString term, QString meaning, QString workspace) {
    QPointer<TeamGlossary> self(this);
    const quint64 generation = m_n.account->generation();
    TeamTools::Term saved;
    try {
        saved = co_await TeamTools::saveTerm(std::move(term), std::move(meaning), workspace, m_n.account->token());
    } catch (const std::exception &error) {
        // On failure the map is left alone and the text goes back to the caller.
        co_return AccountClient::message(error);
    }
    // Signed out (or in again) meanwhile: the term belongs to an account
    // whose glossary is no longer kept here.
    if (!self || m_n.account->generation() != generation)
        co_return std::nullopt;
    // Changed in place: only a map the file write still holds is copied.
    std::vector<TeamTools::Term> &list = m_map[workspace];
    // An edited term comes back with its old identifier, so the old entry goes first; otherwise
    // both versions would be listed.
    std::erase_if(list, [&](const TeamTools::Term &t) { return t.id == saved.id; });
    const auto before = [this](const TeamTools::Term &a, const TeamTools::Term &b) {
        return m_collator.compare(a.term, b.term) < 0;
    };
    // A list already in order takes the term after its equals, where a stable
    // sort would put it; one in the server's order is sorted whole.
    if (std::is_sorted(list.begin(), list.end(), before)) {
        // With "api" and "Budget" in the list, "API" compares equal to "api" and lands between
        // them. The position is found before saved is moved from.
        const auto at = std::upper_bound(list.begin(), list.end(), saved, before);
        list.insert(at, std::move(saved));
    } else {
        list.push_back(std::move(saved));
        std::stable_sort(list.begin(), list.end(), before);
    }
    mapChanged();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> TeamGlossary::deleteTeamTerm(TeamTools::Term term, QString workspace) {
    QPointer<TeamGlossary> self(this);
    const quint64 generation = m_n.account->generation();
    try {
        co_await TeamTools::deleteTerm(term.id, workspace, m_n.account->token());
    } catch (const std::exception &error) {
        co_return AccountClient::message(error);
    }
    if (!self || m_n.account->generation() != generation)
        co_return std::nullopt;
    // Uses find rather than operator[], which would add an empty list for a team that has none
    // here.
    if (auto it = m_map.find(workspace); it != m_map.end())
        std::erase_if(*it, [&](const TeamTools::Term &t) { return t.id == term.id; });
    mapChanged();
    co_return std::nullopt;
}

} // namespace doduvadiv
