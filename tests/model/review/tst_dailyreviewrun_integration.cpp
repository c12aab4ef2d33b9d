// The daily review of a real app model on a manual clock: stored meetings on
// the disk, the minute tick, a loopback model on the chat-completions wire
// and the fake external memory tool recording how it was run.
#include "support/TestMain.h"
#include "support/AfterCallRig.h"
#include "memory/MirnRig.h"
#include "model/AppModel.h"

#include "learning/DailyReview.h"
#include "records/MeetingStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_dailyreviewrun_integration {

// The run is expected to review the scope without a space first, then spaceA, then spaceB, and the
// indexes 1, 2 and 3 into the reviews below depend on it. Both the ids and the start times of the
// two meetings ascend in that order; keep it so.
const QString spaceA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString spaceB = QStringLiteral("22222222-2222-4222-8222-222222222222");

// 2026-03-04 is a Wednesday.
QDateTime local(int day, int h, int m = 0) { return QDateTime(QDate(2026, 3, day), QTime(h, m), Qt::LocalTime); }

Hint hint(const QString &term, const QString &explanation) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = term;
    h.explanation = explanation;
    h.unfamiliarity = 80;
    h.reason = QStringLiteral("rare");
    return h;
}

// The meeting ends 30 minutes after its start and its lines lie ten seconds apart. The title is
// part of every line, which gives answer() a word to tell the groups apart by. The number of lines
// matters: below, four are enough for a review and three are not.
MeetingRecord meeting(const QString &title, const QDateTime &start, int lines, std::optional<QString> space,
                      std::vector<Hint> hints = {}) {
    std::vector<MeetingRecord::Line> transcript;
    for (int i = 0; i < lines; ++i)
        transcript.push_back(MeetingRecord::Line::of(10.0 * i, title + QStringLiteral(" line ") + QString::number(i),
                                                     std::nullopt, std::nullopt));
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(1800), {},
                    std::move(transcript), std::move(hints), std::nullopt, std::nullopt);
    m.spaceID = std::move(space);
    return m;
}

// Goes back to the store on each call, so the checks see what the run wrote and not the records
// built in the test.
MeetingRecord stored(const MeetingStore &store, const QString &id) {
    for (MeetingRecord &m : store.all())
        if (m.id == id)
            return m;
    return MeetingRecord();
}

QByteArray reviewReply(const QJsonObject &reply) { return QJsonDocument(reply).toJson(QJsonDocument::Compact); }

// What the model answers: one review per group, told apart by the meeting it is about.
ScriptedResponse answer(const ReceivedRequest &request) {
    const QByteArray body = request.body;
    // The phrase marks a daily review's prompt, and reviewRequests counts by the same words, so a
    // changed wording has to be changed in both places. Any other request gets an empty JSON list
    // and stays out of the count.
    if (!body.contains("At the end of the day"))
        return chatCompletionsReply(QStringLiteral("[]"));
    // Two facts, one term with its meaning, one merge, and Quux as a word to look up, although no
    // look-up may follow.
    if (body.contains("Standup"))
        return chatCompletionsReply(QString::fromUtf8(reviewReply({
            {"summary", "A calm standup."},
            {"facts", QJsonArray{"The launch moved to May", "Ana owns pricing"}},
            {"terms", QJsonArray{QJsonObject{{"term", "Zorblax"}, {"meaning", "the billing service"}}}},
            {"research", QJsonArray{"Quux"}},
            {"merge", QJsonArray{QJsonObject{{"term", "Kubernetis"}, {"into", "Kubernetes"}}}},
        })));
    // A summary and a lesson but no facts or terms: this review is stored, yet must not reach the
    // tool.
    if (body.contains("Pricing review"))
        return chatCompletionsReply(
            QString::fromUtf8(reviewReply({{"summary", "Pricing."}, {"lessons", QJsonArray{"Keep answers short"}}})));
    return chatCompletionsReply(
        QString::fromUtf8(reviewReply({{"summary", "Hiring."}, {"facts", QJsonArray{"Two hires in Q2"}}})));
}

class TestDailyReviewRunIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDayIsReviewedByEveryScopeAtFive() {
        MirnRig mirn; // before the model's own folder: its home holds the tool
        mirn.place(QStringLiteral("mirn"), QStringLiteral(".local/bin/mirn"));
        mirn.set("FAKE_MIRN_REMEMBER", "hang"); // a tool that never answers holds nothing up
        AfterCallRig rig(local(4, 16, 59));
        rig.llm.setHandler(&answer);
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("useMirn"), true);
        Settings::setValue(QStringLiteral("saveRecapsToMirn"), true);

        // Yesterday's review: what ended before it is not pending.
        DailyReview yesterday(JSON::newUUID(), local(3, 17), {QStringLiteral("Old")}, QStringLiteral("Old day"), {}, {},
                              {}, {}, {}, {});
        yesterday.scoped = true;
        QVERIFY(DailyReviewStore(rig.env.path(DailyReviewStore::fileName)).save({yesterday}));
        const MeetingStore store(rig.env.path(QStringLiteral("meetings")));
        // It ended on 2 March at 10:30, before yesterday's review of 3 March at 17:00, so it is
        // not pending. It still holds the misheard term, which shows that a merge reaches past the
        // meetings under review.
        const MeetingRecord old = meeting(QStringLiteral("Old sync"), local(2, 10), 6, std::nullopt,
                                          {hint(QStringLiteral("Kubernetis"), QStringLiteral("a transcription error"))});
        const MeetingRecord standup = meeting(QStringLiteral("Standup"), local(4, 9), 5, std::nullopt,
                                              {hint(QStringLiteral("Kubernetis"), QStringLiteral("a tool")),
                                               hint(QStringLiteral("Kubernetes"), QStringLiteral("containers"))});
        const MeetingRecord pricing = meeting(QStringLiteral("Pricing review"), local(4, 10), 4, spaceA);
        const MeetingRecord hiring = meeting(QStringLiteral("Hiring sync"), local(4, 11), 4, spaceB);
        // Eight lines are plenty, so only the personal flag can keep this meeting out of spaceA's
        // review.
        MeetingRecord personal = meeting(QStringLiteral("Doctor"), local(4, 12), 8, spaceA);
        personal.personal = true;
        // One line fewer than the hiring meeting in the same space, which puts it just below what
        // counts as long enough.
        const MeetingRecord short3 = meeting(QStringLiteral("Quick chat"), local(4, 13), 3, spaceB);
        for (const MeetingRecord &m : {old, standup, pricing, hiring, personal, short3})
            QVERIFY(store.save(m));
        AppModel &model = rig.build();
        DailyReviewRun *run = model.dailyReview();
        QCOMPARE(run->dailyReviews().size(), std::size_t(1));
        const auto reviewRequests = [&] {
            return std::count_if(rig.llm.requests().begin(), rig.llm.requests().end(),
                                 [](const ReceivedRequest &r) { return r.body.contains("At the end of the day"); });
        };

        // 16:59, only today's meetings: not due.
        model.briefings()->checkBriefings(rig.clock->now());
        // Gives the event loop time to deliver a request, so that a count of zero means none was
        // sent.
        QTest::qWait(50);
        QVERIFY(!run->reviewingDay());
        QVERIFY(!run->lastReviewAttempt());
        QCOMPARE(reviewRequests(), 0);

        // 17:00: one run, three scopes, the one without a space first.
        rig.clock->set(local(4, 17));
        model.briefings()->checkBriefings(rig.clock->now());
        // The run starts inside the tick itself and the attempt is stamped with the clock's time
        // at once, before an answer has come.
        QVERIFY(run->reviewingDay());
        QCOMPARE(run->lastReviewAttempt(), std::optional<QDateTime>(local(4, 17)));
        // The flag has to drop although the tool hangs: the run does not wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(!run->reviewingDay(), 20000);
        QCOMPARE(reviewRequests(), 3);
        // Loaded through a separate store object, so this is the file's content: yesterday's
        // review plus three new ones. It is then held against the run's list in memory.
        const std::vector<DailyReview> reviews = DailyReviewStore(rig.env.path(DailyReviewStore::fileName)).load();
        QCOMPARE(reviews.size(), std::size_t(4));
        QCOMPARE(reviews, run->dailyReviews());
        const std::optional<QString> none;
        QCOMPARE(reviews[1].space, none);
        QCOMPARE(reviews[2].space, std::optional<QString>(spaceA));
        QCOMPARE(reviews[3].space, std::optional<QString>(spaceB));
        for (std::size_t i = 1; i < 4; ++i)
            QCOMPARE(reviews[i].scoped, std::optional<bool>(true));
        QCOMPARE(reviews[1].meetings, QStringList{QStringLiteral("Standup")});
        // A hosted model with none of the user's sources looks nothing up.
        QVERIFY(reviews[1].researched.empty());
        QVERIFY(std::none_of(rig.llm.requests().begin(), rig.llm.requests().end(),
                             [](const ReceivedRequest &r) { return r.body.contains("wants to understand"); }));
        // With a space, the newest review of that space is given. Without one it is the newest of
        // all, here spaceB's, and not the one whose own space is unset, which would read "A calm
        // standup."
        QCOMPARE(run->latestDailyReview(spaceA)->summary, QStringLiteral("Pricing."));
        QCOMPARE(run->latestDailyReview(std::nullopt)->summary, QStringLiteral("Hiring."));

        // Applied: memory, and the merge rewrote both meetings' files.
        QVERIFY(rig.env.readFile(QStringLiteral("memory.json")).contains("The launch moved to May"));
        const MeetingRecord oldAfter = stored(store, old.id);
        QCOMPARE(oldAfter.hints.at(0).term, QStringLiteral("Kubernetes"));
        QCOMPARE(oldAfter.hints.at(0).heardAs, std::optional<QString>(QStringLiteral("Kubernetis")));
        const MeetingRecord standupAfter = stored(store, standup.id);
        QCOMPARE(standupAfter.hints.size(), std::size_t(1)); // the second hint now repeats the first
        QVERIFY(stored(store, hiring.id).hints.empty());

        const QString log = rig.logText();
        // Of today's five meetings the personal one and the three-line one are left out, which
        // leaves three, one for each scope.
        QVERIFY2(log.contains("daily review: 3 meetings in 3 space(s), 0 chat lines, 0 ratings"), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("daily review: merged Kubernetis \u2192 Kubernetes in 2 meetings")));
        QVERIFY(log.contains("daily review: 2 facts, 0 outdated, 1 terms fixed, 0 looked up, 0 known, 0 lessons in "));
        QVERIFY(log.contains("daily review: 0 facts, 0 outdated, 0 terms fixed, 0 looked up, 0 known, 1 lessons in "));

        // The tool was run for the two reviews that learned something; the lessons alone stay here.
        QStringList remembered;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The lambda runs again at each poll until two calls match; without the clear the
                // same calls would pile up and the size could step past two.
                remembered.clear();
                // A matching call has six arguments: remember, the text, --workspace, its value,
                // --anchor and the anchor. value(0) gives an empty string for a call without
                // arguments, and the size test comes before the at() calls that need the later
                // ones.
                for (const QStringList &call : mirn.calls())
                    if (call.value(0) == QLatin1String("remember") && call.size() == 6 &&
                        call.at(2) == QLatin1String("--workspace") && call.at(4) == QLatin1String("--anchor") &&
                        call.at(5) == DailyReviewRun::mirnAnchor)
                        remembered << call.at(1);
                return remembered.size() == 2;
            }(),
            15000);
        remembered.sort(); // the two writes run side by side
        // The text is made of the date, the summary, the facts joined by semicolons and the terms
        // with their meanings; the merge and the word to look up are not in it. A review without
        // terms, like the next one, has no such part.
        QCOMPARE(remembered.at(0), QStringLiteral("Mar 4, 2026 daily review: A calm standup. Learned: The launch moved to "
                                                  "May; Ana owns pricing. Terms: Zorblax = the billing service."));
        QCOMPARE(remembered.at(1), QStringLiteral("Mar 4, 2026 daily review: Hiring. Learned: Two hires in Q2."));

        // Reviewed today: the next ticks start nothing, also after an hour.
        rig.clock->set(local(4, 18, 30));
        // A run raises its flag within the tick, as seen at 17:00, so checking right after the
        // call is enough.
        model.briefings()->checkBriefings(rig.clock->now());
        QVERIFY(!run->reviewingDay());
        QCOMPARE(reviewRequests(), 3);
    }
};

int runDailyReviewRunIntegration(int argc, char **argv) {
    // The review hour and the date in the tool's line are the user's: pin both.
    qputenv("TZ", "Europe/Berlin");
    // Qt and the C library may keep the zone and locale they read first, so these are set before
    // the application object exists. LC_ALL also overrides any single LC_ variable of the machine.
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    TestDailyReviewRunIntegration test;
    return QTest::qExec(&test, argc, argv);
}

DODUVADIV_TEST_FUNCTION(runDailyReviewRunIntegration)

} // namespace tst_dailyreviewrun_integration

#include "tst_dailyreviewrun_integration.moc"
