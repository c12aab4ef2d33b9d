/*
 * Runs Recap::summarize on a scripted runner and checks what a recap writes, logs, reports and
 * sets going. RecapRig gives Recap callbacks over its own fields, so meetings, tasks, errors and
 * follow-on calls can be compared directly. A test queues the reply, calls summarize and waits for
 * recapEnded, because the reply comes in later through the event loop. A failed recap takes the
 * same path and also ends in recapEnded.
 */
#include "model/live/Recap.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "support/FakeRunner.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// A recap on a scripted runner over meetings, spaces and tasks held here.
struct RecapRig {
    TestEnv env;
    // Members are initialised in the order declared. This one exists to create the folder after
    // env is there and before the log is opened in it.
    bool folder = QDir().mkpath(env.root());
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    // Asked for through a callback, so a test can switch it between two summarize calls on the
    // same Recap.
    bool configured = true;
    bool followUps = true;
    std::vector<MeetingRecord> meetings;
    std::vector<Space> spaces;
    std::vector<WorkItem> items;
    int itemSaves = 0;
    // A copy of its own and not a link into meetings, so a recap has to update it separately.
    std::optional<MeetingRecord> lastEnded;
    QStringList calls; // after-call work, in order
    QList<QPair<QString, QVariantMap>> events;
    QStringList errors;
    // Declared last and so destroyed first, while the fields its callbacks reach through this
    // still exist.
    std::unique_ptr<Recap> recap;

    RecapRig() {
        Recap::Services s;
        s.log = log;
        // The return type must be spelled out: without it the lambda would return a copy, and the
        // reference handed on would point to a temporary.
        s.meetings = [this]() -> const std::vector<MeetingRecord> & { return meetings; };
        s.isConfigured = [this] { return configured; };
        s.summaryRunner = [this] { return runner; };
        s.profile = [] { return UserProfile(); };
        s.spaces = [this] { return spaces; };
        // Replaces the record with the same id and does not add one. It returns true even when no
        // record matched.
        s.upsert = [this](const MeetingRecord &r) {
            for (MeetingRecord &m : meetings)
                if (m.id == r.id)
                    m = r;
            return true;
        };
        s.workItems = [this] { return items; };
        // The list passed in replaces the old one whole, so the caller must include the tasks that
        // are to stay.
        s.setWorkItems = [this](std::vector<WorkItem> list) {
            items = std::move(list);
            ++itemSaves;
        };
        s.providerName = [] { return QStringLiteral("claudeCode"); };
        s.draftFollowUps = [this] { return followUps; };
        s.lastEndedID = [this] { return lastEnded ? std::optional<QString>(lastEnded->id) : std::nullopt; };
        s.replaceLastEnded = [this](const MeetingRecord &r) { lastEnded = r; };
        s.sendEvent = [this](const QString &n, const QVariantMap &p) { events.append({n, p}); };
        // An entry reads "area: message", with "-" standing for a missing message.
        s.reportError = [this](const QString &area, const std::optional<QString> &e) {
            errors.append(area + QStringLiteral(": ") + e.value_or(QStringLiteral("-")));
        };
        s.scheduleReminders = [this] { calls.append(QStringLiteral("reminders")); };
        s.learn = [this](const MeetingRecord &) { calls.append(QStringLiteral("learn")); };
        s.draftFollowUp = [this](const QString &) { calls.append(QStringLiteral("followUp")); };
        recap = std::make_unique<Recap>(s);
    }

    // The reference points into the vector and holds only until the next add, which may move the
    // records. The one transcript line is needed because a meeting without lines is not recapped.
    MeetingRecord &add(QString title) {
        MeetingRecord r;
        r.id = JSON::newUUID();
        r.title = std::move(title);
        r.app = QStringLiteral("manual");
        r.startedAt = QDateTime::currentDateTimeUtc();
        r.transcript = {MeetingRecord::Line{1, QStringLiteral("we ship on friday"), {}, {}}};
        meetings.push_back(r);
        return meetings.back();
    }

    // The spy is set up before the call so that the end can't be missed. It is new each time, so a
    // second run on the same rig counts from zero again.
    void runTo(const QString &id) {
        QSignalSpy ended(recap.get(), &Recap::recapEnded);
        recap->summarize(id);
        QTRY_COMPARE(ended.size(), 1);
    }

    // Cuts each line after its first space, so the leading field, which changes from run to run,
    // doesn't disturb comparisons. A line without a space stays whole: indexOf gives -1 and mid
    // starts at 0. A file that can't be opened gives an empty list.
    QStringList logLines() const {
        log->flush();
        QFile f(log->path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
            lines.append(line.mid(line.indexOf(' ') + 1));
        return lines;
    }
};

// The %1 takes the space name the model suggests. The two entries in myTasks account for the two
// tasks the tests expect.
const QString kReply = QStringLiteral(R"({"title": "Shipping plan", "summary": "We ship Friday.",
  "keyPoints": ["ship"], "actionItems": ["me: ship"], "topics": ["release"],
  "myTasks": [{"task": "Send notes"}, {"task": "Book the room"}], "space": "%1"})");
} // namespace

class TestRecap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recapFillsTheRecordAndStartsTheFollowOnWork_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QString>("space");
        QTest::newRow("untitled, unplaced") << QString() << false << "Platform";
        QTest::newRow("titled, placed by the user") << "Standup" << true << "Platform";
        QTest::newRow("no matching space") << QString() << false << "Gardening";
    }
    void recapFillsTheRecordAndStartsTheFollowOnWork() {
        QFETCH(QString, title);
        QFETCH(bool, placed);
        QFETCH(QString, space);
        RecapRig rig;
        // The reply says "Platform" while the space is "Platform team", so the match can't depend
        // on the full name.
        rig.spaces = {Space{JSON::newUUID(), QStringLiteral("Platform team"), {}, QStringLiteral("blue")}};
        MeetingRecord &m = rig.add(title);
        const QString userSpace = JSON::newUUID();
        if (placed)
            m.spaceID = userSpace;
        const QString id = m.id;
        // Copied after the space is set, so it starts out equal to the stored record.
        rig.lastEnded = m;
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(space)));

        QSignalSpy marks(rig.recap.get(), &Recap::summarizingChanged);
        rig.runTo(id);
        QCOMPARE(marks.size(), 2); // marked while running, cleared at the end
        QVERIFY(rig.recap->summarizing().isEmpty());

        const MeetingRecord &done = rig.meetings.front();
        QCOMPARE(done.summary->summary, QStringLiteral("We ship Friday."));
        QCOMPARE(done.title, title.isEmpty() ? QStringLiteral("Shipping plan") : title);
        const bool matches = space == QLatin1String("Platform");
        // The user's own placing wins even when the reply names a space that exists. For an
        // unplaced meeting "Platform" gives the id of the one space and "Gardening" leaves the
        // field empty.
        QCOMPARE(done.spaceID, placed ? std::optional<QString>(userSpace)
                                      : (matches ? std::optional<QString>(rig.spaces[0].id) : std::nullopt));
        QCOMPARE(rig.lastEnded->summary, done.summary);
        QCOMPARE(rig.items.size(), size_t(2));
        QCOMPARE(rig.items[0].meetingID, std::optional<QString>(id));
        QCOMPARE(rig.calls, (QStringList{"reminders", "learn", "followUp"}));
        // The event carries a task count and the provider's name, but nothing of what was said in
        // the meeting.
        QCOMPARE(rig.events, (QList<QPair<QString, QVariantMap>>{
                                 {"recap_generated", QVariantMap{{"tasks", qint64(2)}, {"provider", "claudeCode"}}}}));
        // The log has the space as the reply named it, so "Gardening" appears here although no
        // space was set.
        QVERIFY(rig.logLines().contains(QStringLiteral("summary saved for %1: 2 tasks, space %2")
                                            .arg(done.displayTitle(), space)));
    }

    void recapSkipsWhatIsNotToBeDone() {
        RecapRig rig;
        MeetingRecord &drafted = rig.add(QStringLiteral("Drafted"));
        drafted.followUp = FollowUpDraft(); // its follow-up exists already
        // Copied before the next add, which may move the records and leave drafted dangling.
        const QString id = drafted.id;
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(QStringLiteral("-"))));
        rig.runTo(id);
        // followUps is on in this rig, so it is the existing draft alone that holds back
        // "followUp".
        QCOMPARE(rig.calls, (QStringList{"reminders", "learn"}));

        // Without transcript lines, or unknown: nothing starts.
        MeetingRecord &empty = rig.add(QStringLiteral("Empty"));
        empty.transcript.clear();
        rig.recap->summarize(empty.id);
        rig.recap->summarize(JSON::newUUID());
        QVERIFY(rig.recap->summarizing().isEmpty());
        // The one prompt is from the first recap; neither of the last two calls reached the
        // runner.
        QCOMPARE(rig.runner->state->fastPrompts.size(), 1);
    }

    void noBackEndMarksNothing() {
        RecapRig rig;
        const QString id = rig.add(QStringLiteral("Later")).id;
        rig.configured = false;
        QSignalSpy marks(rig.recap.get(), &Recap::summarizingChanged);
        rig.recap->summarize(id);
        QVERIFY(rig.recap->summarizing().isEmpty());
        // No signal at all shows that the meeting was not marked for a moment and then cleared.
        QCOMPARE(marks.size(), 0);
        // Once set up, the same meeting is recapped.
        rig.configured = true;
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(QString())));
        rig.runTo(id);
        QCOMPARE(rig.meetings.front().summary->summary, QStringLiteral("We ship Friday."));
    }

    void oneRecapPerMeetingAtATime() {
        RecapRig rig;
        const QString id = rig.add(QStringLiteral("Busy")).id;
        // The reply is held back so that the first recap is still under way when the second call
        // comes.
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(QString()), 100));
        QSignalSpy ended(rig.recap.get(), &Recap::recapEnded);
        rig.recap->summarize(id);
        rig.recap->summarize(id);
        // The mark is set within summarize itself, before the event loop has run; that is how the
        // second call can be turned away.
        QVERIFY(rig.recap->summarizing().contains(id));
        QTRY_COMPARE(ended.size(), 1);
        // QTRY_COMPARE stops as soon as the count is 1, so a second recap needs this extra time to
        // show itself.
        QTest::qWait(50);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(rig.runner->state->fastPrompts.size(), 1);
    }

    void failuresAreLoggedAndLeaveTheMeetingFree() {
        RecapRig rig;
        const QString id = rig.add(QStringLiteral("Broken")).id;
        rig.runner->state->fast.push_back(Reply::error(QStringLiteral("model unavailable")));
        rig.runTo(id);
        QVERIFY(rig.logLines().contains(QStringLiteral("error: summary failed: model unavailable")));
        // The log line says "summary failed", while the reported error is filed under the area
        // "recap".
        QCOMPARE(rig.errors, QStringList{QStringLiteral("recap: model unavailable")});
        QVERIFY(!rig.meetings.front().summary);
        QVERIFY(rig.recap->summarizing().isEmpty());

        // Prose instead of a recap is a failure too; the meeting can be tried again.
        rig.runner->state->fast.push_back(Reply::ok(QStringLiteral("Sorry, I can't help with that.")));
        rig.runTo(id);
        QCOMPARE(rig.errors.size(), 2);
        // Neither failure set off reminders, learning or a follow-up.
        QVERIFY(rig.calls.isEmpty());
    }

    void aMeetingDeletedMeanwhileStaysDeleted() {
        RecapRig rig;
        const QString id = rig.add(QStringLiteral("Gone")).id;
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(QString()), 50));
        QSignalSpy ended(rig.recap.get(), &Recap::recapEnded);
        rig.recap->summarize(id);
        // Recap reads this vector by reference, so the meeting is gone for it at once, before the
        // delayed reply arrives.
        rig.meetings.clear();
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(rig.meetings.empty());
        // The follow-on work is dropped along with the result, as there is no record left to hang
        // it on.
        QVERIFY(rig.calls.isEmpty());
        QVERIFY(rig.recap->summarizing().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRecap)
#include "tst_recap.moc"
