/*
 * Runs the recap of a stored meeting from request to end, with a scripted runner in place of the
 * language model. A test stores a meeting, queues the reply the runner will give and calls
 * summarize, which returns before the recap is done. recapEnded marks the end after a success, a
 * failure or a deletion in between, and the checks follow it. They look at the stored record, the
 * last ended meeting of the live model, the telemetry, the log and the follow-on work asked for.
 */
#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "support/AppModelRig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// A recap of its own on a real app model's neighbours (a private data root,
// a scripted runner for the command-line provider); its telemetry and the
// after-call work it asks for are recorded, and its saved recaps reach the
// model's live meeting.
struct RecapRig {
    // The environment comes first so that the model is built on private data. The recap comes last
    // and is therefore destroyed first, while the model it points into and the list its signals
    // append to still exist.
    TestEnv env;
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::shared_ptr<ModelRecorder> recorder = std::make_shared<ModelRecorder>();
    std::unique_ptr<AppModel> model;
    QStringList calls; // after-call work, in order
    std::unique_ptr<Recap> recap;

    RecapRig() {
        // Written before the model is built, so that it starts with the sample meeting marked as
        // seeded and with this provider. The telemetry check expects the same provider name.
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("claudeCode"));
        AppServices services;
        services.appLanguage = QStringLiteral("en");
        // A member can't be captured by its name alone. With the local copy the lambda shares
        // ownership of the runner and doesn't depend on the rig.
        auto runner = this->runner;
        // One runner answers for whatever purpose is asked, so the prompts and replies of a test
        // meet in a single state object.
        services.runnerOverride = [runner](Purpose) -> LLMRunnerPtr { return runner; };
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        test::started(*model);
        // Without this, summarize does nothing; noBackEndMarksNothing switches it off to show
        // that.
        model->providers()->setClaudeCodeReady(true);
        recap = std::make_unique<Recap>(Recap::Neighbours{.workspace = {.log = model->sharedLog(), .settings = model->settings(), .providers = model->providers(), .runners = &model->runners(), .meetings = model->meetings(), .data = model->data(), .telemetry = recorder}});
        // Stands in for the wiring of the model's own recap: through it the new summary reaches
        // the last ended meeting.
        QObject::connect(recap.get(), &Recap::recapSaved, model->live(), &LiveMeeting::recapSaved);
        QObject::connect(recap.get(), &Recap::tasksMerged, [this] { calls.append(QStringLiteral("reminders")); });
        QObject::connect(recap.get(), &Recap::learnWanted,
                         [this](const MeetingRecord &) { calls.append(QStringLiteral("learn")); });
        QObject::connect(recap.get(), &Recap::followUpWanted,
                         [this](const QString &) { calls.append(QStringLiteral("followUp")); });
    }

    // The one transcript line is needed, as a meeting without lines isn't recapped. Space and
    // follow-up stay unset, so tests add just what they are about.
    static MeetingRecord meeting(QString title) {
        MeetingRecord r;
        r.id = JSON::newUUID();
        r.title = std::move(title);
        r.app = QStringLiteral("manual");
        r.startedAt = QDateTime::currentDateTimeUtc();
        r.transcript = {MeetingRecord::Line{1, QStringLiteral("we ship on friday"), {}, {}}};
        return r;
    }
    QString add(const MeetingRecord &r) const {
        model->meetings()->upsert(r);
        return r.id;
    }
    // For ids known to be stored: the result of find is used without a check.
    const MeetingRecord &stored(const QString &id) const { return *model->meetings()->find(id); }

    // The spy is set up before summarize, so an end that comes quickly is counted too. Failed
    // recaps finish here as well, so callers check the outcome themselves.
    void runTo(const QString &id) {
        QSignalSpy ended(recap.get(), &Recap::recapEnded);
        recap->summarize(id);
        QTRY_COMPARE(ended.size(), 1);
    }

    // Flushed first, so that lines still held by the log are in the file. The part up to the first
    // space is cut off, which lets tests compare the message alone; a line without a space stays
    // whole, since indexOf gives -1 and the cut starts at 0.
    QStringList logLines() const {
        model->log().flush();
        QFile f(model->log().path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
            lines.append(line.mid(line.indexOf(' ') + 1));
        return lines;
    }
};

// The space is filled in by each test. The two tasks are what the work items, the telemetry and
// the log line are later counted against.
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
        // Texts that look like placeholders must come through unchanged, both in the record and in
        // the log line that quotes them.
        QTest::newRow("placeholders in the texts") << "Q%1 plan" << false << "%L1 team %2";
        QTest::newRow("no matching space") << QString() << false << "Gardening";
    }
    void recapFillsTheRecordAndStartsTheFollowOnWork() {
        QFETCH(QString, title);
        QFETCH(bool, placed);
        QFETCH(QString, space);
        RecapRig rig;
        const Space platform{JSON::newUUID(), QStringLiteral("Platform team"), {}, QStringLiteral("blue")};
        rig.model->data()->setSpaces({platform});
        MeetingRecord m = RecapRig::meeting(title);
        // An id that belongs to no known space: the test asks that a placement by the user is
        // kept, whatever the reply suggests.
        const QString userSpace = JSON::newUUID();
        if (placed)
            m.spaceID = userSpace;
        const QString id = rig.add(m);
        // The summary is passed on to the last ended meeting when the ids agree, so the same
        // record is put there.
        rig.model->live()->replaceLastEnded(m);
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(space)));

        QSignalSpy marks(rig.recap.get(), &Recap::summarizingChanged);
        rig.runTo(id);
        QCOMPARE(marks.size(), 2); // marked while running, cleared at the end
        QVERIFY(rig.recap->summarizing().isEmpty());

        const MeetingRecord &done = rig.stored(id);
        QCOMPARE(done.summary->summary, QStringLiteral("We ship Friday."));
        QCOMPARE(done.title, title.isEmpty() ? QStringLiteral("Shipping plan") : title);
        // "Platform" is just the beginning of the space's name, "Platform team", and still finds
        // it. "Gardening" and the placeholder text find nothing.
        const bool matches = space == QLatin1String("Platform");
        // The user's choice goes before the suggested space, and without a match the meeting stays
        // unplaced.
        QCOMPARE(done.spaceID, placed ? std::optional<QString>(userSpace)
                                      : (matches ? std::optional<QString>(platform.id) : std::nullopt));
        QCOMPARE(rig.model->live()->lastEnded()->summary, done.summary);
        const std::vector<WorkItem> &items = rig.model->data()->workItems();
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(items[0].meetingID, std::optional<QString>(id));
        // Compared as a list, so the order counts too: tasks are merged first, then learning is
        // asked for, then the follow-up.
        QCOMPARE(rig.calls, (QStringList{"reminders", "learn", "followUp"}));
        // Compared whole, so a second event or one more property, such as a title, would fail the
        // test.
        QCOMPARE(rig.recorder->events, (QList<QPair<QString, QVariantMap>>{
                                 {"recap_generated", QVariantMap{{"tasks", qint64(2)}, {"provider", "claudeCode"}}}}));
        // Both values go in with one call of arg. Chained calls would put the space into the "%1"
        // of the title "Q%1 plan". The line quotes the space as the reply gave it, even when
        // nothing matched.
        QVERIFY(rig.logLines().contains(QStringLiteral("summary saved for %1: 2 tasks, space %2")
                                            .arg(done.displayTitle(), space)));
    }

    void recapSkipsWhatIsNotToBeDone() {
        RecapRig rig;
        MeetingRecord drafted = RecapRig::meeting(QStringLiteral("Drafted"));
        drafted.followUp = FollowUpDraft(); // its follow-up exists already
        const QString id = rig.add(drafted);
        const MeetingRecord shown = RecapRig::meeting(QStringLiteral("Shown"));
        rig.model->live()->replaceLastEnded(shown);
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(QStringLiteral("-"))));
        rig.runTo(id);
        // No "followUp" here: the draft that is already there must not be made again, while the
        // other two steps still run.
        QCOMPARE(rig.calls, (QStringList{"reminders", "learn"}));
        QCOMPARE(*rig.model->live()->lastEnded(), shown); // another meeting's recap leaves the panel's alone

        // Without transcript lines, or unknown: nothing starts.
        MeetingRecord empty = RecapRig::meeting(QStringLiteral("Empty"));
        empty.transcript.clear();
        rig.recap->summarize(rig.add(empty));
        rig.recap->summarize(JSON::newUUID());
        QVERIFY(rig.recap->summarizing().isEmpty());
        // The one prompt is the drafted meeting's, so neither the empty meeting nor the unknown id
        // got as far as the runner.
        QCOMPARE(rig.runner->state->fastPrompts.size(), 1);
    }

    void noBackEndMarksNothing() {
        RecapRig rig;
        const QString id = rig.add(RecapRig::meeting(QStringLiteral("Later")));
        rig.model->providers()->setClaudeCodeReady(false);
        QSignalSpy marks(rig.recap.get(), &Recap::summarizingChanged);
        // The request is dropped before the meeting is marked, so no mark is left that would block
        // a later try.
        rig.recap->summarize(id);
        QVERIFY(rig.recap->summarizing().isEmpty());
        QCOMPARE(marks.size(), 0);
        // Once set up, the same meeting is recapped.
        rig.model->providers()->setClaudeCodeReady(true);
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(QString())));
        rig.runTo(id);
        QCOMPARE(rig.stored(id).summary->summary, QStringLiteral("We ship Friday."));
    }

    void oneRecapPerMeetingAtATime() {
        RecapRig rig;
        const QString id = rig.add(RecapRig::meeting(QStringLiteral("Busy")));
        // The delayed reply keeps the first recap running while the second request comes in.
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(QString()), 100));
        QSignalSpy ended(rig.recap.get(), &Recap::recapEnded);
        rig.recap->summarize(id);
        rig.recap->summarize(id);
        QVERIFY(rig.recap->summarizing().contains(id));
        QTRY_COMPARE(ended.size(), 1);
        // Time for a second recap to end, in case one had been started. The single prompt below
        // shows the runner was asked once.
        QTest::qWait(50);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(rig.runner->state->fastPrompts.size(), 1);
    }

    void failuresAreLoggedAndLeaveTheMeetingFree() {
        RecapRig rig;
        const QString id = rig.add(RecapRig::meeting(QStringLiteral("Broken")));
        rig.runner->state->fast.push_back(Reply::error(QStringLiteral("model unavailable")));
        rig.runTo(id);
        QVERIFY(rig.logLines().contains(QStringLiteral("error: summary failed: model unavailable")));
        // Telemetry gets the kind of the error, while the message itself goes to the log.
        QCOMPARE(rig.recorder->errors, QStringList{QStringLiteral("recap: Error")});
        QVERIFY(!rig.stored(id).summary);
        QVERIFY(rig.recap->summarizing().isEmpty());

        // Prose instead of a recap is a failure too; the meeting can be tried again.
        rig.runner->state->fast.push_back(Reply::ok(QStringLiteral("Sorry, I can't help with that.")));
        rig.runTo(id);
        // The count goes on from the first failure. Neither of the two may ask for follow-on work,
        // so the list of calls is still empty.
        QCOMPARE(rig.recorder->errors.size(), 2);
        QVERIFY(rig.calls.isEmpty());
    }

    void aMeetingDeletedMeanwhileStaysDeleted() {
        RecapRig rig;
        const QString id = rig.add(RecapRig::meeting(QStringLiteral("Gone")));
        rig.runner->state->fast.push_back(Reply::ok(kReply.arg(QString()), 50));
        QSignalSpy ended(rig.recap.get(), &Recap::recapEnded);
        rig.recap->summarize(id);
        // The meeting goes while its reply is on the way. The late reply must not put it back or
        // start work for it, but the recap still has to end and clear its mark.
        rig.model->meetings()->setMeetings({});
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(rig.model->meetings()->meetings().empty());
        QVERIFY(rig.calls.isEmpty());
        QVERIFY(rig.recap->summarizing().isEmpty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRecap)
#include "tst_recap.moc"
