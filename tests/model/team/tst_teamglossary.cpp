/*
 * Checks the glossary of a team as the model keeps it: a map from team id to terms in memory,
 * fetched from the fake server and mirrored in a cache file. Rig joins the server, a settable
 * clock, a folder and one fixed team, and can replace the model by a new one on the same folder.
 * Writes run in the background, so a test reads the file only after waitForWrites() or the end of
 * the model. Sign-out races are staged by starting a request, clearing the glossary and only then
 * letting the reply in.
 */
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

// The meaning is "m" unless a save changes it, which lets a test tell a replaced term from the one
// it put in the cache.
TeamTools::Term term(const QString &id, const QString &text) {
    return TeamTools::Term{.id = id,
                           .term = text,
                           .meaning = "m",
                           .addedBy = {"me@team.test", "Me"},
                           .updatedBy = {"me@team.test", "Me"},
                           .canDelete = true};
}

// The glossary holds pointers to the team and to the account of the base. Being the last member it
// is destroyed first, while both still exist.
struct Rig : test::TeamRig {
    test::FixedTeam team;
    std::unique_ptr<TeamGlossary> glossary;

    explicit Rig(bool signedIn = true) : TeamRig(signedIn) {
        team.id = server.addTeam("Alpha", "me@team.test").id;
        team.name = "Alpha";
        build();
    }
    // The old model is ended before the new one is made. A plain assignment would construct the
    // new one first, and it could read the cache while the old one is still writing it.
    void build() {
        glossary.reset(); // its end waits for its writes, as a model's does
        glossary = std::make_unique<TeamGlossary>(TeamGlossary::Neighbours{.workspace = {.folder = env.root(), .clock = clock, .demo = false}, .account = account.get(), .team = &team});
    }
    // Until the file holds what the refresh left.
    void refresh() {
        doduvadiv::waitFor(glossary->loadTeamGlossary());
        glossary->waitForWrites();
    }
    QString file() const { return env.path(TeamGlossaryStore::fileName); }
    // Gives "text/id", such as "Kafka/t1". Ids starting with "term-" are made up by the server
    // during the test, so they are shown as "new".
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
    // A refresh moves the loaded time whether or not it fetched anything new, but emits the signal
    // and writes the file only when the map changes. The signal's count runs 1, 1, 2, 2 and, after
    // a delete and a refetch, 4.
    void refreshWritesOnlyWhatChanged() {
        Rig rig;
        const QString team = *rig.team.id;
        QSignalSpy changed(rig.glossary.get(), &TeamGlossary::teamGlossaryChanged);
        // A failing refresh of a team seen for the first time: an empty list, written, stamped.
        rig.server.script("GET", "workspaces/" + team + "/glossary", test::FakeAccountServer::refusal(500, "x"));
        rig.refresh();
        // Gaining an empty list for the team is a change of the map, even though the request
        // failed.
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.glossary->teamGlossary().contains(team));
        QVERIFY(QFile::exists(rig.file()));
        QCOMPARE(rig.glossary->teamGlossaryLoaded(), std::optional<QDateTime>(rig.clock->now()));
        // With the file gone, an unneeded write by the next refresh would show by bringing it
        // back.
        QFile::remove(rig.file());
        rig.clock->advance(5);
        // A scripted reply serves one request, so the failure has to be scripted again. The
        // refresh after this one gets the server's real list.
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
        // Both spies start after the first arrival of the term, so they count only what the
        // unchanged refresh does to the rows.
        QSignalSpy rows(rig.glossary->termRows(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(rig.glossary->termRows(), &QAbstractItemModel::modelReset);
        const QDateTime written = QFileInfo(rig.file()).lastModified();
        rig.clock->advance(5);
        rig.refresh();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(rows.count() + reset.count(), 0);
        QCOMPARE(QFileInfo(rig.file()).lastModified(), written);
        QCOMPARE(rig.glossary->teamGlossaryLoaded(), std::optional<QDateTime>(rig.clock->now()));

        // A term deleted here and put back on the server: the reply is the very
        // one the terms were once taken from, and it is taken again.
        const auto kept = rig.server.team(team)->glossary;
        QCOMPARE(doduvadiv::waitFor(rig.glossary->deleteTeamTerm(term("t1", "Kafka"), team)), std::optional<QString>());
        QCOMPARE(rig.terms(team), QStringList());
        rig.server.team(team)->glossary = kept;
        rig.clock->advance(5);
        // The reply must be compared with the list as it is now. Comparing it with the previous
        // reply would find no difference and leave the team without its term.
        rig.refresh();
        QCOMPARE(rig.terms(team), QStringList{"Kafka/t1"});
        QCOMPARE(changed.count(), 4);

        // The cache is what a new model starts from.
        rig.build();
        // There was no refresh since build(), so this list can only come from the file.
        QCOMPARE(rig.terms(team), QStringList{"Kafka/t1"});
    }

    void nothingIsAskedWithoutSignInOrTeam() {
        Rig signedOut(false);
        signedOut.refresh();
        Rig teamless;
        // The model keeps a pointer to the team, so it sees the missing id without another
        // build().
        teamless.team.id.reset();
        teamless.refresh();
        QVERIFY(!signedOut.glossary->teamGlossaryLoaded() && !teamless.glossary->teamGlossaryLoaded());
        QCOMPARE(signedOut.requestsTo("workspaces/" + *signedOut.team.id + "/glossary"), 0);
        QVERIFY(teamless.glossary->teamTerms().empty());
    }

    void aRefreshStartedBeforeSignOutFillsNothing() {
        Rig rig;
        rig.server.team(*rig.team.id)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        // A QCoro task runs at once up to its first suspension, so the load is under way before
        // the sign-out below.
        QCoro::Task<void> late = rig.glossary->loadTeamGlossary();
        rig.account->signOut(false);
        rig.glossary->clear();
        doduvadiv::waitFor(std::move(late));
        rig.glossary->waitForWrites();
        QVERIFY(rig.glossary->teamGlossary().isEmpty());
        QCOMPARE(QJsonDocument::fromJson(rig.env.readFile(TeamGlossaryStore::fileName)).object(), QJsonObject());
    }

    // The reply to a save or delete comes after sign-out: nothing of the
    // signed-out account's glossary is kept or written.
    void aTermReplyAfterSignOutIsDropped_data() {
        QTest::addColumn<bool>("remove");
        QTest::newRow("save") << false;
        QTest::newRow("delete") << true;
    }
    void aTermReplyAfterSignOutIsDropped() {
        QFETCH(bool, remove);
        Rig rig;
        const QString team = *rig.team.id;
        rig.server.team(team)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        rig.refresh();
        const QString path = "workspaces/" + team + (remove ? "/glossary/t1/delete" : "/glossary");
        rig.server.hold("POST", path);
        const qsizetype asked = rig.requestsTo(path); // the refresh's GET shares the save's path
        QCoro::Task<std::optional<QString>> late = remove ? rig.glossary->deleteTeamTerm(term("t1", "Kafka"), team)
                                                          : rig.glossary->saveTeamTerm("Roadmap", "m", team);
        // The server must have the request before the sign-out; otherwise no reply would be late.
        QTRY_COMPARE(rig.requestsTo(path), asked + 1);
        rig.account->signOut(false);
        rig.glossary->clear();
        rig.glossary->waitForWrites();
        // The removal also proves that clear() had written the file. From here on, its reappearing
        // would mean that the late reply was stored.
        QVERIFY(QFile::remove(rig.file()));
        // Created after clear(), whose own signal must not be counted.
        QSignalSpy changed(rig.glossary.get(), &TeamGlossary::teamGlossaryChanged);
        QVERIFY(rig.server.release(path));
        // The late task still finishes, and reports no error, as there is nobody left to show it
        // to.
        QCOMPARE(doduvadiv::waitFor(std::move(late)), std::optional<QString>());
        rig.glossary->waitForWrites();
        QVERIFY(rig.glossary->teamGlossary().isEmpty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QFile::exists(rig.file()));
    }

    void savingReplacesByIdAndSortsWithoutCase() {
        Rig rig;
        const QString team = *rig.team.id;
        rig.server.team(team)->glossary.append({"t1", "Roadmap", "old", "me@team.test", "me@team.test"});
        rig.refresh();
        // A term written the same way in other letters, kept only here.
        TeamGlossaryStore::in(rig.env.root()).save({{team, {term("t1", "Roadmap"), term("t9", "roadmap")}}});
        // The store was written behind the model's back, so only a new model picks up t9, which
        // the server does not know.
        rig.build();
        QCOMPARE(doduvadiv::waitFor(rig.glossary->saveTeamTerm("api", "interface", team)), std::optional<QString>());
        // The list before this is api, Roadmap/t1, roadmap/t9. The reply carries t1, so the old t1
        // goes and the new one is placed after its equals, which leaves it behind roadmap/t9.
        QCOMPARE(doduvadiv::waitFor(rig.glossary->saveTeamTerm("ROADMAP", "new", team)), std::optional<QString>());
        // The server kept one entry for the roadmap (t1), which replaced ours.
        QCOMPARE(rig.terms(team), (QStringList{"api/new", "roadmap/t9", "Roadmap/t1"}));
        QCOMPARE(rig.glossary->teamGlossary().value(team)[2].meaning, QString("new"));
        rig.glossary->waitForWrites();
        QCOMPARE(TeamGlossaryStore::in(rig.env.root()).load(), rig.glossary->teamGlossary());
        // Another team's failure leaves everything as it was.
        const std::optional<QString> refused = doduvadiv::waitFor(rig.glossary->saveTeamTerm("x", "y", "nope"));
        QVERIFY(refused && !refused->isEmpty());
        // Still the three terms from before: a refused save neither adds nor drops one.
        QCOMPARE(rig.terms(team).size(), 3);
    }

    // The list after a save is the old one with the term added, stably
    // sorted without case: a list in order takes it after its equals, one in
    // the server's own order is sorted whole.
    void aSavedTermTakesItsSortedPlace_data() {
        QTest::addColumn<QStringList>("cached");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("after");
        // Without case the three spellings are equal, so "Api" goes behind both that were there
        // and before "Kafka".
        QTest::newRow("after its equals") << QStringList{"API", "api", "Kafka"} << "Api"
                                          << QStringList{"API", "api", "Api", "Kafka"};
        QTest::newRow("first") << QStringList{"beta", "Gamma"} << "Alpha" << QStringList{"Alpha", "beta", "Gamma"};
        QTest::newRow("last") << QStringList{"beta", "Gamma"} << "zeta" << QStringList{"beta", "Gamma", "zeta"};
        QTest::newRow("empty list") << QStringList{} << "one" << QStringList{"one"};
        // The cached list is not in order, so finding a place for "gamma" alone would not do.
        // Sorted as text, "term-10" precedes "term-2" because 1 comes before 2, and "Alpha" stays
        // before "ALPHA" as in the cache.
        QTest::newRow("server order") << QStringList{"term-2", "term-10", "beta", "Alpha", "ALPHA"} << "gamma"
                                      << QStringList{"Alpha", "ALPHA", "beta", "gamma", "term-10", "term-2"};
    }
    void aSavedTermTakesItsSortedPlace() {
        QFETCH(QStringList, cached);
        QFETCH(QString, saved);
        QFETCH(QStringList, after);
        Rig rig;
        const QString team = *rig.team.id;
        std::vector<TeamTools::Term> terms;
        // The ids t0, t1 and so on differ from the server's "term-" ids, so the saved term is
        // added and does not replace a cached one.
        for (qsizetype i = 0; i < cached.size(); ++i)
            terms.push_back(term("t" + QString::number(i), cached[i]));
        TeamGlossaryStore::in(rig.env.root()).save({{team, terms}});
        // The server has none of the cached terms. That they survive the save shows that the reply
        // is merged into the model's own list.
        rig.build();
        QCOMPARE(doduvadiv::waitFor(rig.glossary->saveTeamTerm(saved, "m", team)), std::optional<QString>());
        // Looks up the glossary at the time of the call, so after the second build() it reads the
        // new model.
        const auto texts = [&] {
            QStringList list;
            for (const TeamTools::Term &t : rig.glossary->teamGlossary().value(team))
                list.append(t.term);
            return list;
        };
        QCOMPARE(texts(), after);
        QCOMPARE(rig.glossary->termRows()->rowCount(), int(after.size()));
        // A model built at once (as after a quit) reads the same list.
        rig.build();
        QCOMPARE(texts(), after);
    }

    // Saves in a row leave the file with the last list, written off the caller's thread.
    void quickSavesAllReachTheFile() {
        Rig rig;
        const QString team = *rig.team.id;
        for (int i = 0; i < 20; ++i)
            QCOMPARE(doduvadiv::waitFor(rig.glossary->saveTeamTerm("term " + QString::number(i), "m", team)),
                     std::optional<QString>());
        // A copy, because the model is gone when the file is compared with it.
        const TeamGlossaryStore::Map inMemory = rig.glossary->teamGlossary();
        rig.glossary.reset(); // the model's end waits for the write under way
        QCOMPARE(TeamGlossaryStore::in(rig.env.root()).load(), inMemory);
        QCOMPARE(inMemory.value(team).size(), size_t(20));
    }

    // No refresh has run, so the map has no entry for the team. Deleting must not create an empty
    // one, but it still writes the file and removes the term on the server.
    void deletingFromATeamWithoutEntry() {
        Rig rig;
        const QString team = *rig.team.id;
        rig.server.team(team)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        QSignalSpy changed(rig.glossary.get(), &TeamGlossary::teamGlossaryChanged);
        QCOMPARE(doduvadiv::waitFor(rig.glossary->deleteTeamTerm(term("t1", "Kafka"), team)), std::optional<QString>());
        rig.glossary->waitForWrites();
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
        // The source shown with an entry is made from the team's name, here "Alpha", and not from
        // its id.
        QCOMPARE(entries[0].source, std::optional<QString>("Alpha glossary"));
        QVERIFY(!entries[0].userKnows);
    }

    // The first two rows are valid JSON of the wrong shape, at the level of the team and of the
    // term; the third does not parse at all.
    void anUnreadableCacheIsKeptAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("value not a list") << QByteArray(R"({"ws":{"id":"x"}})");
        QTest::newRow("term without id") << QByteArray(R"({"ws":[{"term":"x"}]})");
        // The length is given because the data starts with a zero byte, which would otherwise end
        // the array before its first byte.
        QTest::newRow("not json") << QByteArray("\x00\x01", 2);
    }
    void anUnreadableCacheIsKeptAside() {
        QFETCH(QByteArray, bytes);
        Rig rig;
        rig.env.writeFile(TeamGlossaryStore::fileName, bytes);
        rig.build();
        QVERIFY(rig.glossary->teamGlossary().isEmpty());
        // This writes a new cache under the same name. The unreadable bytes must by then be in a
        // file of their own, exactly one and unaltered.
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
