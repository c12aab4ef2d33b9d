/*
 * Exercises sharing a meeting's recap through a whole model against a fake account server. A
 * typical test builds a Rig, calls build() for the model, puts a meeting into model->meetings()
 * and shares it with save(). The outcome is then read from the shares held in memory, the stored
 * links file, the log and the requests the server received. What the start-up should find, such as
 * settings, rules or held replies, is set up before build().
 */
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"

#include <QFileInfo>
#include <QSignalSpy>

using namespace doduvadiv;

namespace tst_sharedrecaps {

using Rig = test::TeamModelRig;

// The meeting runs from 09:00 to 09:30 UTC (1800 seconds) and gets a fresh id, so two records
// never collide. personal stays unset by default, which is distinct from false.
MeetingRecord meeting(const QString &title, std::optional<bool> personal = std::nullopt) {
    const QDateTime start(QDate(2026, 12, 10), QTime(9, 0), Qt::UTC);
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(1800), {}, {}, {},
                    std::nullopt, std::nullopt);
    m.personal = personal;
    return m;
}

// Waits for the reply and returns the refusal text. An absent error becomes an empty string, so
// comparing with QString() means that nothing was refused, not that anything was sent.
QString save(AppModel &model, const QString &id, std::optional<QString> workspace, Shares::LinkMode link) {
    return doduvadiv::waitFor(model.shares()->shareRecap(id, std::move(workspace), false, link, 30)).value_or(QString());
}

class TestSharedRecaps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linksFollowEveryShare() {
        Rig rig;
        auto model = rig.build();
        const MeetingRecord m = meeting("Standup");
        model->meetings()->upsert(m);
        // The stored links are keyed by the upper-case id. The share below is asked for in lower
        // case and read back with the id as created, so letter case must not matter in either
        // direction.
        const QString key = m.id.toUpper();
        QCOMPARE(save(*model, m.id.toLower(), rig.alpha, Shares::LinkMode::New), QString());
        const std::optional<QString> link = model->shares()->shareLink(m.id);
        QVERIFY(link && !link->isEmpty());
        QCOMPARE(model->shares()->shareLinks().value(key), *link);
        QCOMPARE(ShareLinkStore::in(rig.env.root()).load().value(key), *link);
        // In Qt's permission bits 0x0070 is the group and 0x0007 everybody else. None of them may
        // be set, as the file holds live link addresses.
        QCOMPARE(QFileInfo(rig.env.path("share-links.json")).permissions() & 0x0077, QFile::Permissions());
        QCOMPARE(model->shares()->share(m.id)->workspace, std::optional<QString>(rig.alpha));
        QVERIFY(rig.log(*model).contains("share: Standup → " + rig.alpha + ", link true"));

        // Kept: the reply says a link exists without its address; the stored one stays.
        QCOMPARE(save(*model, m.id, rig.alpha, Shares::LinkMode::Keep), QString());
        QCOMPARE(model->shares()->shareLink(m.id), link);
        // Off: gone from memory and the file.
        QCOMPARE(save(*model, m.id, std::nullopt, Shares::LinkMode::Off), QString());
        QCOMPARE(model->shares()->shareLink(m.id), std::optional<QString>());
        QVERIFY(!ShareLinkStore::in(rig.env.root()).load().contains(key));
        QVERIFY(rig.log(*model).contains("share: Standup → no workspace, link false"));
    }

    // Neither case may reach the server. An id without a meeting ends without a message, so only
    // the request count tells it from a successful share, while a personal meeting is refused with
    // a text.
    void whatIsNeverSent() {
        Rig rig;
        auto model = rig.build();
        // Counted after build(), so requests made until then do not matter.
        const qsizetype before = rig.requestsTo("shares");
        QCOMPARE(save(*model, JSON::newUUID(), rig.alpha, Shares::LinkMode::New), QString());
        const MeetingRecord personal = meeting("Doctor", true);
        model->meetings()->upsert(personal);
        QCOMPARE(save(*model, personal.id, rig.alpha, Shares::LinkMode::New), QString("Personal meetings can't be shared."));
        QCOMPARE(rig.requestsTo("shares"), before);
    }

    // runs is how often memberRulesWanted must be emitted: once for a share with a team, not at
    // all without one, and still once after a re-share.
    void memberRulesOnlyForATeamShare_data() {
        QTest::addColumn<bool>("team");
        QTest::addColumn<bool>("reshare");
        QTest::addColumn<int>("runs");
        QTest::newRow("team share") << true << false << 1;
        QTest::newRow("link only") << false << false << 0;
        QTest::newRow("re-share after a recap") << true << true << 1;
    }
    void memberRulesOnlyForATeamShare() {
        QFETCH(bool, team);
        QFETCH(bool, reshare);
        QFETCH(int, runs);
        Rig rig;
        rig.server.memberRules = {TeamTools::Rule{.id = "r1",
                                                  .trigger = TeamTools::Trigger::RecapShared,
                                                  .action = TeamTools::Action::SlackPost,
                                                  .options = {},
                                                  .enabled = true,
                                                  .via = TeamTools::Rule::Via::Member}
                                      .toJson()};
        auto model = rig.build();
        const MeetingRecord m = meeting("Standup");
        model->meetings()->upsert(m);
        QSignalSpy wanted(model->shares(), &SharedRecaps::memberRulesWanted);
        save(*model, m.id, team ? std::optional<QString>(rig.alpha) : std::nullopt, Shares::LinkMode::Keep);
        // save() has already waited for the reply, so the signal must have been emitted by now and
        // no polling is needed.
        QCOMPARE(wanted.count(), runs);
        if (reshare) {
            const qsizetype saves = rig.requestsTo("shares");
            model->shares()->reshareIfShared(m.id);
            // reshareIfShared() is not waited for, so the test polls: first for the request, then
            // for the second log line. Checking the signal count earlier could miss a late
            // emission.
            QTRY_COMPARE(rig.requestsTo("shares"), saves + 1);
            // Its reply applied: two lines of the share in the log.
            QTRY_COMPARE(rig.log(*model).count("share: Standup"), 2);
            QCOMPARE(wanted.count(), 1); // each rewrite would post again
            // A re-share must ask to keep the link; asking for a new one would replace the address
            // people already have.
            QCOMPARE(rig.lastTo("shares").json().value("link").toString(), QString("keep"));
        }
    }

    void theUsersLinesCarryTheirName() {
        Rig rig;
        // Stored before build(), so that the model starts with this account. It holds an address
        // and no name, yet "Me" is expected.
        Settings::setValue(AccountSession::accountKey, QStringLiteral(R"({"email":"me@team.test"})"));
        auto model = rig.build();
        MeetingRecord m = meeting("Standup");
        // The line is stored under the marker MeetingRecord::Line::you; the recap sent to the
        // server must carry the user's name in its place.
        m.transcript.push_back(MeetingRecord::Line::of(5, "hello", MeetingRecord::Line::you, std::nullopt));
        model->meetings()->upsert(m);
        QCOMPARE(model->shares()->yourName(), QString("Me"));
        // Called directly because save() passes false for the third argument; with true the recap
        // received by the server has the transcript.
        doduvadiv::waitFor(model->shares()->shareRecap(m.id, rig.alpha, true, Shares::LinkMode::Keep, 30));
        QCOMPARE(rig.server.shares.last().recap.value("transcript").toArray().first().toObject().value("speaker").toString(),
                 QString("Me"));
    }

    // The list of shares is read while a share is saved: the reply was made
    // before the save and must not undo it.
    void aShareSavedWhileLoadingIsKept_data() {
        QTest::addColumn<bool>("unshare");
        QTest::newRow("shared meanwhile") << false;
        QTest::newRow("no longer shared meanwhile") << true;
    }
    void aShareSavedWhileLoadingIsKept() {
        QFETCH(bool, unshare);
        Rig rig;
        const MeetingRecord m = meeting("Standup");
        const QString other = JSON::newUUID().toUpper();
        // The other meeting is on the server in both rows and serves as the sign that the load was
        // applied. The tested one is there only in the unshare row, so the held reply contradicts
        // the save in both rows: it lacks a share just made, or lists one just ended.
        for (const QString &id : {other, m.id.toUpper()}) {
            test::FakeAccountServer::Share s;
            s.id = "before-" + id;
            s.owner = rig.server.me;
            s.meetingId = id;
            s.workspace = rig.alpha;
            if (unshare || id == other)
                rig.server.shares.append(s);
        }
        rig.server.hold("GET", "shares/mine"); // the start-up's load
        auto model = rig.build();
        model->meetings()->upsert(m);
        // The load's request must have arrived before the save starts, otherwise its reply would
        // not be older than the save.
        QTRY_COMPARE(rig.requestsTo("shares/mine"), 1);
        // A JSON null in reply to the save means that no share is left, so the model must drop the
        // meeting's share although a team and a new link were asked for.
        if (unshare)
            rig.server.script("POST", "shares", ScriptedResponse::json("null"));
        QCOMPARE(save(*model, m.id, rig.alpha, Shares::LinkMode::New), QString());
        QCOMPARE(model->shares()->share(m.id).has_value(), !unshare);
        QVERIFY(rig.server.release("shares/mine"));
        QTRY_VERIFY(model->shares()->share(other).has_value()); // the load has ended
        QCOMPARE(model->shares()->share(m.id).has_value(), !unshare);
        QCOMPARE(model->shares()->shareLink(m.id).has_value(), !unshare);
        // A later load sees the server as it is now.
        if (!unshare) {
            // With no save in between, the server's list applies again and gives the id of the
            // share that the save appended last.
            doduvadiv::waitFor(model->shares()->loadShares());
            QCOMPARE(model->shares()->share(m.id)->id, rig.server.shares.last().id);
        }
    }

    // Two shares name the same meeting, s1 before s2. Filling the map by plain overwriting would
    // leave s2; the first in the server's order must stay.
    void loadingKeepsTheFirstShareOfAMeeting() {
        Rig rig;
        auto model = rig.build();
        const QString id = JSON::newUUID();
        for (const char *share : {"s1", "s2"}) {
            test::FakeAccountServer::Share s;
            s.id = share;
            s.owner = rig.server.me;
            s.meetingId = id;
            s.workspace = rig.alpha;
            rig.server.shares.append(s);
        }
        doduvadiv::waitFor(model->shares()->loadShares());
        // The start-up's refresh loads them too; whichever started last applies.
        QTRY_VERIFY(model->shares()->share(id).has_value());
        QCOMPARE(model->shares()->share(id)->id, QString("s1"));
    }
};

} // namespace tst_sharedrecaps

using tst_sharedrecaps::TestSharedRecaps;
// Q_OBJECT is used in a .cpp file, so moc's output has to be included here, after the class it
// refers to.
DODUVADIV_TEST_GUILESS_MAIN(TestSharedRecaps)
#include "tst_sharedrecaps.moc"
