#pragma once

#include "model/workspace/Workspace.h"
#include "model/kit/KeyedRows.h"
#include "model/kit/LastReply.h"
#include "model/workspace/ActiveTeam.h"
#include "model/team/TeamGlossaryStore.h"
#include "model/team/TeamTerms.h"

#include "base/Clock.h"
#include "base/LatestWrite.h"
#include "records/GlossaryEntry.h"
#include "team/TeamTools.h"

#include <QCoro/QCoroTask>
#include <QCollator>
#include <QDateTime>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AccountSession;

// The local copy of each team's shared glossary, so team terms are at hand
// at once after start-up and reach the in-call hints; kept in
// "team-glossary.json" and refreshed for the active team from the server.
// The file is written on a pool from a copy of the map, the newest state
// replacing one not yet written. Main thread.
class TeamGlossary : public QObject, public TeamTerms {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        const AccountSession *account;
        const ActiveTeam *team; // the workspace's
    };

    explicit TeamGlossary(Neighbours neighbours, QObject *parent = nullptr);

    const TeamGlossaryStore::Map &teamGlossary() const { return m_map; }
    // When the last refresh that reached the server ended; none before the first.
    const std::optional<QDateTime> &teamGlossaryLoaded() const { return m_loaded; }
    // The active team's terms as list rows.
    KeyedRows<TeamTools::Term> *termRows() const { return m_rows; }

    QCoro::Task<void> loadTeamGlossary();
    // The active team's terms for hints and the context pack.
    std::vector<GlossaryEntry> teamTerms() const override;
    QCoro::Task<std::optional<QString>> saveTeamTerm(QString term, QString meaning, QString workspace);
    QCoro::Task<std::optional<QString>> deleteTeamTerm(TeamTools::Term term, QString workspace);
    // Signed out: the map and the file are emptied.
    void clear();
    // The active team changed: the rows follow it.
    void updateRows();
    // Returns once the file holds the map as it is now (quitting, a new model, tests).
    void waitForWrites() { m_writes.wait(); }

Q_SIGNALS:
    void teamGlossaryChanged();

public:
    // Replaces one team's terms (stored like a load's); the other teams keep theirs.
    void setTerms(const QString &team, std::vector<TeamTools::Term> terms);

private:
    void setMap(TeamGlossaryStore::Map map);
    // After a change of m_map: written, the rows updated, observers told.
    void mapChanged();

    Neighbours m_n;
    TeamGlossaryStore m_store;
    TeamGlossaryStore::Map m_map;
    std::optional<QDateTime> m_loaded;
    // The reply the active team's terms were last taken from, kept while the map is unchanged since.
    LastReply m_reply;
    KeyedRows<TeamTools::Term> *m_rows;
    QCollator m_collator;
    // Last, so it is destroyed first and waits for the write under way.
    LatestWrite m_writes;
};

} // namespace doduvadiv
