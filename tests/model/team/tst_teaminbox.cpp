/*
 * Checks the team inbox of the app model on a fake account server: which notices it lists and
 * counts, which it posts to the desktop, and when the loads that go with it run. Most tests wait
 * for the start-up's first load, change what the server holds, then run a load by hand and compare
 * the inbox, the posts and the requests that arrived. The ids of notices already dealt with are
 * kept in Settings, which is what makes a notice new or old across loads. Time is the rig's clock,
 * so intervals pass only when a test advances it.
 */
#include "support/TestMain.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamGuides.h"
#include "model/team/TeamModelRig.h"

#include "records/Keychain.h"
#include "support/CountedReads.h"

#include "team/TeamActivity.h"

#include <QScopeGuard>
#include <QSignalSpy>

using namespace doduvadiv;

namespace tst_teaminbox {

using Rig = test::TeamModelRig;

// The start-up's first inbox load has ended.
bool firstRunDone(AppModel &model, const Rig &rig) {
    // The request shows up before its reply has been applied, so the second wait is needed as
    // well. Each has its own 10 seconds, and the second is skipped if the first fails.
    return QTest::qWaitFor([&] { return rig.requestsTo("assignments") >= 1; }, 10000) &&
           QTest::qWaitFor([&] { return model.inbox()->inbox().has_value(); }, 10000);
}
// Runs one inbox load and returns when it has ended, so its effects can be compared without
// polling.
void load(AppModel &model) { doduvadiv::waitFor(model.inbox()->loadInbox()); }
// The stored ids of the notices that won't be announced again.
QStringList shown() { return Settings::value(AccountSession::noticesShownKey).toStringList(); }

class TestTeamInbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newNoticesAreAnnouncedOnce() {
        Rig rig;
        // On the server before the model starts: the first load takes them as already known, so
        // they are stored but not posted.
        for (const QString id : {"n1", "n2", "n3"})
            rig.server.notices.append(Rig::notice(id, "comment", rig.alpha));
        auto model = rig.build();
        // Without the teams at start-up the first load waited for them: the notices are the team's.
        QVERIFY(firstRunDone(*model, rig));
        QCOMPARE(model->inbox()->inbox()->notifications.size(), size_t(3));
        QCOMPARE(model->inbox()->inbox()->unread, 3);
        QVERIFY(rig.notes->posts.isEmpty());
        QCOMPARE(shown(), (QStringList{"n1", "n2", "n3"}));

        // The last argument leaves the sender without a name, so the title falls back to the
        // address. With a name it would read "Ann mentioned you".
        rig.server.notices.prepend(Rig::notice("n4", "mention", rig.alpha, false, ""));
        load(*model);
        QCOMPARE(rig.notes->posts.size(), 1);
        const test::PostedNotifications::Post &post = rig.notes->posts.first();
        QCOMPARE(post.id, QString("team-n4"));
        QCOMPARE(post.title, QString("ann@team.test mentioned you on “Standup”"));
        QCOMPARE(post.body, QString("text of n4"));
        QCOMPARE(post.info, (QVariantMap{{"share", "share-n4"}}));
        // The same reply again: n4 is in the stored list by now, so it isn't posted twice.
        load(*model);
        QCOMPARE(rig.notes->posts.size(), 1);
    }

    void severalNewNoticesMakeOneSummary() {
        Rig rig;
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        const char *kinds[] = {"comment", "assign", "done", "mention"};
        // Gives n0 to n3, one of each kind, all new in the same load.
        for (int i = 0; i < 4; ++i)
            rig.server.notices.append(Rig::notice(QString("n%1").arg(i), kinds[i], rig.alpha));
        load(*model);
        QCOMPARE(rig.notes->posts.size(), 1);
        const test::PostedNotifications::Post &post = rig.notes->posts.first();
        // The summary takes its id from the first notice, n0.
        QCOMPARE(post.id, QString("team-n0"));
        QCOMPARE(post.title, QString("4 updates from your team"));
        // The text stops after three lines: the mention, n3, is counted in the title but has no
        // line of its own.
        QCOMPARE(post.body, QString("Ann commented on “Standup”\nAnn assigned you an action item from “Standup”\n"
                                    "Ann finished an action item from “Standup”"));
        // Four notices have no single recap to open, so the post carries the team mark in place of
        // a share id.
        QCOMPARE(post.info, (QVariantMap{{"team", "1"}}));
    }

    void onlyTheActiveTeamsNoticesCount_data() {
        QTest::addColumn<bool>("commentsOn");
        QTest::newRow("all kinds on") << true;
        QTest::newRow("comments off") << false;
    }
    void onlyTheActiveTeamsNoticesCount() {
        QFETCH(bool, commentsOn);
        Rig rig;
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        TeamActivity::NotifyPrefs prefs;
        prefs.comments = commentsOn;
        model->settings()->setNotifyPrefs(prefs);
        // Of the four notices, "mine" and "read" belong to the open team, which gives 2 rows, and
        // just "mine" is unread. "other" and "nowhere" must neither be listed nor counted.
        rig.server.notices = {Rig::notice("mine", "comment", rig.alpha), Rig::notice("other", "mention", "team-else"),
                              Rig::notice("read", "mention", rig.alpha, true)};
        QJsonObject nowhere = Rig::notice("nowhere", "mention", "");
        // Takes the field out altogether, so this notice has no team at all, not merely an empty
        // one.
        nowhere.remove("workspace");
        rig.server.notices.append(nowhere);
        load(*model);
        QCOMPARE(model->inbox()->inbox()->notifications.size(), size_t(2));
        QCOMPARE(model->inbox()->inbox()->unread, 1);
        QCOMPARE(model->inbox()->noticeRows()->rowCount(), 2);
        // The setting decides about the post alone; the notice is listed and counted as unread
        // either way.
        QCOMPARE(rig.notes->posts.size(), commentsOn ? 1 : 0);
        // "mine" is stored even when its kind is switched off, so switching comments on later
        // doesn't bring up old ones. "read" was read before it came and is not stored.
        QCOMPARE(shown(), QStringList{"mine"}); // remembered either way
    }

    void withoutATeamTheShownListStays() {
        Rig rig(true, false);
        // Set before the model is built, as if an earlier run had shown n1.
        Settings::setValue(AccountSession::noticesShownKey, QStringList{"n1"});
        rig.server.notices = {Rig::notice("n1", "comment", "team-else")};
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        QVERIFY(model->inbox()->inbox()->notifications.empty());
        // With no team the filtered inbox is empty. Storing that would forget n1, and it could be
        // announced a second time.
        QCOMPARE(shown(), QStringList{"n1"});
    }

    void markingAllReadSendsTheTeamsOwn() {
        Rig rig;
        rig.server.notices = {Rig::notice("a1", "comment", rig.alpha), Rig::notice("a2", "mention", rig.alpha),
                              Rig::notice("other", "comment", "team-else")};
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        model->inbox()->markNoticesRead(std::nullopt);
        // Checked without waiting: the count drops at once, before the server has answered.
        QCOMPARE(model->inbox()->inbox()->unread, 0);
        QTRY_COMPARE(rig.requestsTo("notifications/read"), 1);
        // The ids are sent one by one because the account's notices of other teams must stay
        // unread.
        QCOMPARE(rig.lastTo("notifications/read").json().value("ids").toArray(), (QJsonArray{"a1", "a2"}));
        QVERIFY(!rig.server.notices.last().toObject().value("read").toBool()); // the other team's stays
        // One recap's notices; none unread left: no call.
        model->inbox()->readNotices("share-a1");
        // A call that must not happen can't be polled for, so this gives a wrong one time to
        // arrive.
        QTest::qWait(50);
        QCOMPARE(rig.requestsTo("notifications/read"), 1);
    }

    void signedOutTicksEmptyTheInbox() {
        Rig rig;
        rig.server.notices = {Rig::notice("a1", "comment", rig.alpha)};
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        model->account()->signOut(false);
        // Signing out takes the inbox back to "not loaded", which differs from a loaded inbox
        // without notices.
        QVERIFY(!model->inbox()->inbox());
        QVERIFY(model->inbox()->assigned().empty());
        // Taken after the sign-out, so the comparison is about the load alone.
        const qsizetype before = rig.server.requests().size();
        load(*model);
        QCOMPARE(rig.server.requests().size(), before);
        QVERIFY(!model->inbox()->inbox());
    }

    void glossaryFollowsAtMostEveryTenMinutes() {
        Rig rig;
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        const QString glossary = "workspaces/" + rig.alpha + "/glossary";
        const QString guides = "workspaces/" + rig.alpha + "/guides";
        // The timer's first run and the start-up's refresh may both have loaded it.
        QTRY_VERIFY(rig.requestsTo(glossary) >= 1);
        // Lets a second start-up load come in before counting; if it came later, it would look
        // like one that the steps below caused.
        QTest::qWait(100);
        const qsizetype loaded = rig.requestsTo(glossary), listed = rig.requestsTo(guides);
        // Exactly ten minutes are not enough: the glossary is asked for again only once more than
        // 600 seconds have passed, which the extra second below brings about.
        rig.clock->advance(600);
        load(*model);
        QCOMPARE(rig.requestsTo(glossary), loaded);
        rig.clock->advance(1);
        load(*model);
        QCOMPARE(rig.requestsTo(glossary), loaded + 1);
        // The guides follow every load; the counts once in 12 hours.
        QCOMPARE(rig.requestsTo(guides), listed + 2);
        // The one send of the counts is the start-up's; 601 seconds later the next is far from
        // due.
        QCOMPARE(rig.requestsTo("workspaces/" + rig.alpha + "/activity"), 1);
    }

    // The cache is written off the main thread: quitting waits for it.
    void aTermSavedJustBeforeQuitIsOnDisk() {
        Rig rig;
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        QCOMPARE(doduvadiv::waitFor(model->glossary()->saveTeamTerm("Kafka", "a log", rig.alpha)),
                 std::optional<QString>());
        // Must return only when the write is finished: the file is read straight afterwards, with
        // no wait between.
        model->saveBeforeQuit();
        const TeamGlossaryStore::Map stored = TeamGlossaryStore::in(model->folder()).load();
        QCOMPARE(stored, model->glossary()->teamGlossary());
        // Rules out that the comparison above held because both sides were empty.
        QCOMPARE(stored.value(rig.alpha).size(), size_t(1));
    }

    void anUnchangedReplyRepaintsNothing() {
        Rig rig;
        rig.server.notices = {Rig::notice("a1", "comment", rig.alpha)};
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        // The spies are set up after the first run, so what that load emitted isn't counted.
        QSignalSpy inbox(model->inbox(), &TeamInbox::inboxChanged);
        QSignalSpy rows(model->inbox()->noticeRows(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model->inbox()->noticeRows(), &QAbstractItemModel::modelReset);
        load(*model);
        QCOMPARE(inbox.count() + rows.count() + reset.count(), 0);
        // One notice read elsewhere: that row changes, nothing else.
        QJsonObject read = rig.server.notices.first().toObject();
        read.insert("read", true);
        // The same id with another read state. The rows must be matched and the changed one
        // updated in place; a model reset would make views drop their selection and scroll
        // position.
        rig.server.notices[0] = read;
        load(*model);
        QCOMPARE(rows.count(), 1);
        QCOMPARE(reset.count(), 0);
    }

    // A main-thread keyring read waits for the keyring's thread: the tick's
    // calls use the token the session keeps.
    void aTickAsksTheKeyringNothing() {
        Rig rig;
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        const std::shared_ptr<SecretStore> real = Keychain::backend();
        // Passes reads on to the real store and counts them, so the session still finds its token.
        auto counted = std::make_shared<test::CountedReads>(real);
        Keychain::setBackend(counted);
        // The backend is shared by the whole process, and a failing QCOMPARE returns from the
        // method early. The guard puts the real one back in either case.
        const auto restore = qScopeGuard([&] { Keychain::setBackend(real); });
        rig.clock->advance(TeamInbox::glossaryInterval + 1); // the glossary's call too
        load(*model);
        // Swapping the backend makes the token kept so far void, hence one read. From then on the
        // count must stay at 1.
        QCOMPARE(counted->reads.load(), 1); // another keyring: read once
        const qsizetype before = rig.requestsTo("notifications");
        // Makes the glossary due once more, so the first of the two loads includes that call and
        // still reads nothing.
        rig.clock->advance(TeamInbox::glossaryInterval + 1);
        load(*model);
        load(*model);
        QCOMPARE(counted->reads.load(), 1);
        QCOMPARE(rig.requestsTo("notifications"), before + 2);
        // The kept token really is sent: the last request carries the one the server gave out.
        QCOMPARE(rig.server.last().key.value_or(""), rig.server.token().toUtf8());
    }

    // An unchanged reply is not applied again, unless what it gave changed
    // here since: then the server's state comes back.
    void anEqualReplyAfterALocalChangeIsShownAgain_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("read here, refused by the server") << false;
        QTest::newRow("signed out and in again") << true;
    }
    void anEqualReplyAfterALocalChangeIsShownAgain() {
        QFETCH(bool, signOut);
        Rig rig;
        rig.server.notices = {Rig::notice("a1", "comment", rig.alpha)};
        // A guide, a notice and an assigned item: each of the three lists has something in it, so
        // the comparisons at the end can't pass on empty ones.
        rig.server.team(rig.alpha)->guides.append({"g1", "Welcome", "Start here.", "2026-12-01T10:00:00Z",
                                                   "ann@team.test", "ann@team.test", false, std::nullopt});
        test::FakeAccountServer::Share share;
        share.id = "share-1";
        share.owner = QJsonObject{{"email", "ann@team.test"}, {"name", "Ann"}};
        share.meetingId = "M1";
        share.workspace = rig.alpha;
        share.recap = QJsonObject{{"title", "Standup"}};
        share.assignments.append(QJsonObject{{"item", "Send the deck"},
                                             {"assignee", rig.server.me},
                                             {"assignedBy", share.owner},
                                             {"done", false}});
        rig.server.shares.append(share);
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        // firstRunDone() waits for the inbox only; a full load makes sure that the assigned items
        // and the guides are in before they are copied.
        load(*model);
        // Copies, not references: the model's own state is changed below and then compared with
        // these.
        const Discussion::Inbox inbox = *model->inbox()->inbox();
        const std::vector<Discussion::Assigned> assigned = model->inbox()->assigned();
        const std::vector<TeamTools::Guide> guides = model->guides()->teamGuides();
        QCOMPARE(inbox.unread, 1);
        QCOMPARE(assigned.size(), size_t(1));
        QCOMPARE(guides.size(), size_t(1));
        if (signOut) {
            model->account()->signOut(false);
            doduvadiv::waitFor(model->guides()->loadGuides());
            QVERIFY(model->guides()->teamGuides().empty());
            // Signs in again with the same token, so the server gives the same replies as before.
            // An empty result means that the session was kept.
            QVERIFY(!model->account()->keepSession({rig.server.token(), {"me@team.test", "Me"}}));
        } else {
            // The server refuses the call and keeps the notice unread, while the inbox here
            // already shows it as read.
            rig.server.script("POST", "notifications/read", test::FakeAccountServer::refusal(503, "Try later"));
            model->inbox()->markNoticesRead(std::nullopt);
            QTRY_COMPARE(rig.requestsTo("notifications/read"), 1);
            QCOMPARE(model->inbox()->inbox()->unread, 0);
        }
        // The server's reply equals the last one applied. If that alone decided, the load would
        // skip it and unread would stay 0; it has to go back to 1.
        load(*model);
        QCOMPARE(model->inbox()->inbox(), inbox);
        QCOMPARE(model->inbox()->assigned(), assigned);
        QCOMPARE(model->guides()->teamGuides(), guides);
    }

    void theTimerRunsOnTheModelsTiming() {
        Rig rig;
        auto model = rig.build();
        QVERIFY(firstRunDone(*model, rig));
        QVERIFY(model->inbox()->teamTimer());
        // Two minutes between runs.
        QCOMPARE(model->inbox()->teamTimer()->intervalAsDuration(), std::chrono::milliseconds(120'000));
        // The timer has to go when the model retires, not just when it is destroyed, so no tick
        // starts a load on a retired model.
        model->retire();
        QVERIFY(!model->inbox()->teamTimer());
    }
};

} // namespace tst_teaminbox

using tst_teaminbox::TestTeamInbox;
DODUVADIV_TEST_GUILESS_MAIN(TestTeamInbox)
#include "tst_teaminbox.moc"
