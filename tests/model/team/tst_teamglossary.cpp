#include "support/TestMain.h"
#include "model/team/TeamGlossary.h"

#include "base/Settings.h"
#include "model/team/TeamRig.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace doduvadiv;

namespace tst_teamglossary {

TeamTools::Term term(const QString &id, const QString &text) {
    return TeamTools::Term{.id = id,
                           .term = text,
                           .meaning = "m",
                           .addedBy = {"me@team.test", "Me"},
                           .updatedBy = {"me@team.test", "Me"},
                           .canDelete = true};
}

struct Rig : test::TeamRig {
    test::FixedTeam team;
    std::unique_ptr<TeamGlossary> glossary;

    explicit Rig(bool signedIn = true) : TeamRig(signedIn) {
        team.id = server.addTeam("Alpha", "me@team.test").id;
        team.name = "Alpha";
        build();
    }
    void build() {
        glossary = std::make_unique<TeamGlossary>(TeamGlossary::Neighbours{
            .account = account.get(), .team = &team, .folder = env.root(), .clock = clock, .demo = false});
    }
    void refresh() { doduvadiv::waitFor(glossary->loadTeamGlossary()); }
    QString file() const { return env.path(TeamGlossaryStore::fileName); }
    QStringList terms(const QString &workspace) const {
        QStringList texts;
        for (const TeamTools::Term &t : glossary->teamGlossary().value(workspace))
            texts.append(t.term + "/" + (t.id.startsWith("term-") ? QString("new") : t.id));
        return texts;
    }
};

class TestTeamGlossary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshWritesOnlyWhatChanged() {
        Rig rig;
        const QString team = *rig.team.id;
        QSignalSpy changed(rig.glossary.get(), &TeamGlossary::teamGlossaryChanged);
        // A failing refresh of a team seen for the first time: an empty list, written, stamped.
        rig.server.script("GET", "workspaces/" + team + "/glossary", test::FakeAccountServer::refusal(500, "x"));
        rig.refresh();
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.glossary->teamGlossary().contains(team));
        QVERIFY(QFile::exists(rig.file()));
        QCOMPARE(rig.glossary->teamGlossaryLoaded(), std::optional<QDateTime>(rig.clock->now()));
        QFile::remove(rig.file());
        rig.clock->advance(5);
        rig.server.script("GET", "workspaces/" + team + "/glossary", test::FakeAccountServer::refusal(500, "x"));
        rig.refresh();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!QFile::exists(rig.file()));
        QCOMPARE(rig.glossary->teamGlossaryLoaded(), std::optional<QDateTime>(rig.clock->now()));

        // The server's terms arrive; fetched again unchanged they wake nobody.
        rig.server.team(team)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        rig.refresh();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(rig.glossary->termRows()->rowCount(), 1);
        QSignalSpy rows(rig.glossary->termRows(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(rig.glossary->termRows(), &QAbstractItemModel::modelReset);
        const QDateTime written = QFileInfo(rig.file()).lastModified();
        rig.clock->advance(5);
        rig.refresh();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(rows.count() + reset.count(), 0);
        QCOMPARE(QFileInfo(rig.file()).lastModified(), written);
        QCOMPARE(rig.glossary->teamGlossaryLoaded(), std::optional<QDateTime>(rig.clock->now()));

        // The cache is what a new model starts from.
        rig.build();
        QCOMPARE(rig.terms(team), QStringList{"Kafka/t1"});
    }

    void nothingIsAskedWithoutSignInOrTeam() {
        Rig signedOut(false);
        signedOut.refresh();
        Rig teamless;
        teamless.team.id.reset();
        teamless.refresh();
        QVERIFY(!signedOut.glossary->teamGlossaryLoaded() && !teamless.glossary->teamGlossaryLoaded());
        QCOMPARE(signedOut.requestsTo("workspaces/" + *signedOut.team.id + "/glossary"), 0);
        QVERIFY(teamless.glossary->teamTerms().empty());
    }

    void aRefreshStartedBeforeSignOutFillsNothing() {
        Rig rig;
        rig.server.team(*rig.team.id)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        QCoro::Task<void> late = rig.glossary->loadTeamGlossary();
        rig.account->signOut(false);
        rig.glossary->clear();
        doduvadiv::waitFor(std::move(late));
        QVERIFY(rig.glossary->teamGlossary().isEmpty());
        QCOMPARE(QJsonDocument::fromJson(rig.env.readFile(TeamGlossaryStore::fileName)).object(), QJsonObject());
    }

    void savingReplacesByIdAndSortsWithoutCase() {
        Rig rig;
        const QString team = *rig.team.id;
        rig.server.team(team)->glossary.append({"t1", "Roadmap", "old", "me@team.test", "me@team.test"});
        rig.refresh();
        // A term written the same way in other letters, kept only here.
        TeamGlossaryStore::in(rig.env.root()).save({{team, {term("t1", "Roadmap"), term("t9", "roadmap")}}});
        rig.build();
        QCOMPARE(doduvadiv::waitFor(rig.glossary->saveTeamTerm("api", "interface", team)), std::optional<QString>());
        QCOMPARE(doduvadiv::waitFor(rig.glossary->saveTeamTerm("ROADMAP", "new", team)), std::optional<QString>());
        // The server kept one entry for the roadmap (t1), which replaced ours.
        QCOMPARE(rig.terms(team), (QStringList{"api/new", "roadmap/t9", "Roadmap/t1"}));
        QCOMPARE(rig.glossary->teamGlossary().value(team)[2].meaning, QString("new"));
        QCOMPARE(TeamGlossaryStore::in(rig.env.root()).load(), rig.glossary->teamGlossary());
        // Another team's failure leaves everything as it was.
        const std::optional<QString> refused = doduvadiv::waitFor(rig.glossary->saveTeamTerm("x", "y", "nope"));
        QVERIFY(refused && !refused->isEmpty());
        QCOMPARE(rig.terms(team).size(), 3);
    }

    void deletingFromATeamWithoutEntry() {
        Rig rig;
        const QString team = *rig.team.id;
        rig.server.team(team)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        QSignalSpy changed(rig.glossary.get(), &TeamGlossary::teamGlossaryChanged);
        QCOMPARE(doduvadiv::waitFor(rig.glossary->deleteTeamTerm(term("t1", "Kafka"), team)), std::optional<QString>());
        QVERIFY(!rig.glossary->teamGlossary().contains(team));
        QVERIFY(QFile::exists(rig.file()));
        QVERIFY(rig.server.team(team)->glossary.isEmpty());
    }

    void teamTermsNameTheTeam() {
        Rig rig;
        rig.server.team(*rig.team.id)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        rig.refresh();
        const std::vector<GlossaryEntry> entries = rig.glossary->teamTerms();
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].term, QString("Kafka"));
        QCOMPARE(entries[0].source, std::optional<QString>("Alpha glossary"));
        QVERIFY(!entries[0].userKnows);
    }

    void anUnreadableCacheIsKeptAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("value not a list") << QByteArray(R"({"ws":{"id":"x"}})");
        QTest::newRow("term without id") << QByteArray(R"({"ws":[{"term":"x"}]})");
        QTest::newRow("not json") << QByteArray("\x00\x01", 2);
    }
    void anUnreadableCacheIsKeptAside() {
        QFETCH(QByteArray, bytes);
        Rig rig;
        rig.env.writeFile(TeamGlossaryStore::fileName, bytes);
        rig.build();
        QVERIFY(rig.glossary->teamGlossary().isEmpty());
        rig.refresh();
        const QStringList aside = QDir(rig.env.root()).entryList({"team-glossary.json.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(rig.env.readFile(aside.first()), bytes);
    }
};

} // namespace tst_teamglossary

using tst_teamglossary::TestTeamGlossary;
DODUVADIV_TEST_GUILESS_MAIN(TestTeamGlossary)
#include "tst_teamglossary.moc"
