// The daily review run of a real app model: meetings and conversations on the
// disk, the real chat-completions client on a loopback model.
#include "support/TestMain.h"
#include "support/AfterCallRig.h"
#include "model/AppModel.h"
#include "model/meetings/MeetingList.h"

#include "agent/SavedChat.h"
#include "base/Async.h"
#include "learning/AnswerFeedback.h"
#include "learning/DailyReview.h"
#include "records/JSONListStore.h"
#include "records/MeetingStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_dailyreviewrun {

const QString spaceA = QStringLiteral("11111111-1111-4111-8111-111111111111");
// Tells a review request from a research request. Anything without this phrase goes to `research`,
// so it has to stay in step with the review's prompt.
const QString reviewPrompt = QStringLiteral("At the end of the day");

// Fixes year and month, so tests name just the day and time: utc(4, 17) is 17:00 on 4 March 2026.
QDateTime utc(int day, int h, int m = 0) { return QDateTime(QDate(2026, 3, day), QTime(h, m), Qt::UTC); }

MeetingRecord meeting(const QString &title, const QDateTime &start, std::optional<QString> space,
                      std::vector<Hint> hints = {}, QStringList said = {}) {
    std::vector<MeetingRecord::Line> transcript;
    for (int i = 0; i < 4; ++i)
        said << title + QStringLiteral(" line ") + QString::number(i);
    for (int i = 0; i < said.size(); ++i)
        transcript.push_back(MeetingRecord::Line::of(20.0 * i, said.at(i), std::nullopt, std::nullopt));
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(1800), {},
                    std::move(transcript), std::move(hints), std::nullopt, std::nullopt);
    m.spaceID = std::move(space);
    return m;
}

// Only the term and the time, in seconds into the meeting, matter to the tests; the other values
// are filler. `research` stays unset, which the look-up test relies on.
Hint hint(const QString &term, double time) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = term;
    h.explanation = QStringLiteral("something");
    h.unfamiliarity = 70;
    h.reason = QStringLiteral("rare");
    h.time = time;
    return h;
}

// The caller picks the id, so the same line can be put into two conversations to check that it is
// counted once.
ChatLine line(const QString &id, const QString &text, const QDateTime &date) {
    return ChatLine(id, ChatLine::Role::User, text, date, std::nullopt);
}

// Summary and facts are inserted last and win over the same keys in `more`. The single fact
// follows from the summary: "Done" gives "Done fact".
QString reviewJSON(const QString &summary, const QJsonObject &more = {}) {
    QJsonObject o = more;
    o.insert(QStringLiteral("summary"), summary);
    o.insert(QStringLiteral("facts"), QJsonArray{summary + QStringLiteral(" fact")});
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A model whose review replies follow the meeting in the prompt; research
// requests (through the agent) are answered by `research`.
struct Rig {
    // The clock stands at 08:00 on the 4th, ahead of that day's meetings and of 17:00. Tests move
    // it on after build(), so that they decide when a review falls due.
    AfterCallRig app{utc(4, 8)};
    std::function<QString(const QByteArray &)> review = [](const QByteArray &) { return reviewJSON("Done"); };
    std::function<ScriptedResponse(const QByteArray &)> research = [](const QByteArray &) {
        return chatCompletionsReply(QStringLiteral("{\"summary\": \"Found it.\"}"));
    };

    Rig() {
        Settings::setValue(QStringLiteral("setupComplete"), true);
        // Both functions are looked up at each request, so a test may replace them at any time,
        // even between two runs. The captured this means a Rig can't be moved.
        app.llm.setHandler([this](const ReceivedRequest &r) {
            if (r.body.contains(reviewPrompt.toUtf8()))
                return chatCompletionsReply(review(r.body));
            return research(r.body);
        });
    }
    // Opens the same folder as the model does, so a test can read what was really written, or
    // change files without the list knowing until it loads again.
    MeetingStore store() const { return MeetingStore(app.env.path(QStringLiteral("meetings"))); }
    void save(const std::vector<MeetingRecord> &meetings) const {
        for (const MeetingRecord &m : meetings)
            QVERIFY(store().save(m));
    }
    DailyReviewRun *build() { return app.build().dailyReview(); }
    // Bodies come in the order of arrival, so index 0 is the first group reviewed and last() the
    // latest one. Research requests are left out.
    QList<QByteArray> reviewBodies() const {
        QList<QByteArray> out;
        for (const ReceivedRequest &r : app.llm.requests())
            if (r.body.contains(reviewPrompt.toUtf8()))
                out << r.body;
        return out;
    }
    // Runs the event loop until no review is under way, for at most 20 s, and gives false if one
    // still is. It is true at once when none was started, so tests that need a run check
    // reviewingDay() first.
    bool finished(DailyReviewRun *run) const {
        return QTest::qWaitFor([&] { return !run->reviewingDay(); }, 20000);
    }
};

class TestDailyReviewRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on both sides of each rule: 16:59 is too early for the same day's meetings and
    // 17:00 is not, while meetings of the day before are taken at 08:00. Learning switched off or
    // a live meeting stops a run that would be due.
    void whenTheMinuteCheckStarts_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("learnDaily");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("starts");
        // Local time is UTC here; the meetings start on the 4th at 09:00.
        QTest::newRow("16:59, today's meetings") << utc(4, 16, 59) << true << false << false;
        QTest::newRow("17:00") << utc(4, 17) << true << false << true;
        QTest::newRow("left over from yesterday, morning") << utc(5, 8) << true << false << true;
        QTest::newRow("learning off") << utc(4, 17) << false << false << false;
        QTest::newRow("a meeting is live") << utc(4, 17) << true << true << false;
    }
    void whenTheMinuteCheckStarts() {
        QFETCH(QDateTime, now);
        QFETCH(bool, learnDaily);
        QFETCH(bool, live);
        QFETCH(bool, starts);
        Rig rig;
        rig.review = [](const QByteArray &) { return QStringLiteral("no idea"); }; // nothing is stored
        rig.save({meeting(QStringLiteral("Standup"), utc(4, 9), std::nullopt)});
        DailyReviewRun *run = rig.build();
        rig.app.model->settings()->setLearnDaily(learnDaily);
        if (live)
            rig.app.model->live()->begin(QStringLiteral("replay"), false, false);
        // The model's clock and the argument are set to the same moment, so that whichever of them
        // the run reads, the rule is tested at that time.
        rig.app.clock->set(now);
        run->checkDailyReview(now);
        // Read before the event loop runs: the check itself decides, and a started run shows at
        // once.
        QCOMPARE(run->reviewingDay(), starts);
        QVERIFY(rig.finished(run));
        QCOMPARE(rig.reviewBodies().size(), starts ? 1 : 0);
        if (!starts)
            return;
        // One attempt an hour, whatever came of it.
        QVERIFY(run->dailyReviews().empty());
        // The hour has to be over: after a try at 17:00:00, one at 18:00:00 is refused and one at
        // 18:00:01 starts. Since the first try stored nothing, this shows that the attempt counts
        // and not its result.
        run->checkDailyReview(now.addSecs(3600));
        QVERIFY(!run->reviewingDay());
        run->checkDailyReview(now.addSecs(3601));
        QVERIFY(run->reviewingDay());
        QVERIFY(rig.finished(run));
    }

    void reviewNowIgnoresTheRulesAndReviewsTodayAgain() {
        Rig rig;
        rig.save({meeting(QStringLiteral("Pricing review"), utc(4, 9), spaceA)});
        DailyReviewRun *run = rig.build();
        // Learning is off and it is noon, either of which would hold back the minute check.
        // reviewDayNow() has to go ahead all the same.
        rig.app.model->settings()->setLearnDaily(false);
        rig.app.clock->set(utc(4, 12));
        run->reviewDayNow(spaceA);
        QVERIFY(rig.finished(run));
        QCOMPARE(run->dailyReviews().size(), std::size_t(1));
        // Reviewed already: today's meetings of the space once more.
        rig.app.clock->set(utc(4, 13));
        // The meeting has a stored review by now, so the minute check would have no reason to take
        // it. Asking by hand sends it again, which makes the second request counted below.
        run->reviewDayNow(spaceA);
        QVERIFY(!run->reviewNothingNew());
        QVERIFY(rig.finished(run));
        QCOMPARE(rig.reviewBodies().size(), 2);
        // A space without a meeting today: nothing new, shown for a while.
        run->reviewDayNow(QStringLiteral("33333333-3333-4333-8333-333333333333"));
        // Set within the call, with no request sent: the count stays at 2. The notice and a
        // running review exclude each other here, and the next call that finds a meeting clears
        // it.
        QVERIFY(run->reviewNothingNew());
        QVERIFY(!run->reviewingDay());
        QCOMPARE(rig.reviewBodies().size(), 2);
        run->reviewDayNow(spaceA); // finds something again: the notice goes
        QVERIFY(!run->reviewNothingNew());
        QVERIFY(rig.finished(run));
    }

    // Quitting while the model has not answered: the run ends (and frees what
    // it holds) instead of waiting for ever, stores nothing and reports no error.
    void retiringEndsAReviewUnderWay() {
        Rig rig;
        rig.save({meeting(QStringLiteral("Pricing review"), utc(4, 9), spaceA)});
        // Sends a single event-stream comment, which carries no data, and then stalls. The client
        // has a connection that is open but never gives an answer, so the run can't end by itself.
        rig.app.llm.setHandler([](const ReceivedRequest &) {
            ScriptedResponse silent = ScriptedResponse::events({": waiting\n\n"});
            silent.stallAfterChunks = true;
            return silent;
        });
        DailyReviewRun *run = rig.build();
        rig.app.clock->set(utc(4, 17));
        run->checkDailyReview(rig.app.clock->now());
        // Waits until the request has reached the loopback model, so that retire() meets a run
        // already waiting for its reply and not one still being prepared.
        QVERIFY(QTest::qWaitFor([&] { return rig.app.llm.requests().size() == 1; }, 20000));
        QVERIFY(run->reviewingDay());
        run->retire();
        // A run that kept waiting for the stalled reply would use up the 20 s and fail here.
        QVERIFY(rig.finished(run));
        QVERIFY(run->dailyReviews().empty());
        QVERIFY(!rig.app.logText().contains("error: daily review failed"));
    }

    // A group whose review failed is not reviewed by the rest of the day's
    // run; the next run, even after a review was stored meanwhile, takes it.
    void aFailedGroupIsTakenByTheNextRun() {
        Rig rig;
        const MeetingRecord standup = meeting(QStringLiteral("Standup"), utc(4, 9), std::nullopt);
        const MeetingRecord pricing = meeting(QStringLiteral("Pricing review"), utc(4, 10), spaceA);
        rig.save({standup, pricing});
        // Captured by reference, so that clearing it later lets the same handler answer the second
        // run properly. Only requests that mention the pricing meeting fail.
        bool pricingFails = true;
        rig.review = [&](const QByteArray &body) {
            return body.contains("Pricing review") && pricingFails ? QStringLiteral("no idea") : reviewJSON("Done");
        };
        DailyReviewRun *run = rig.build();
        rig.app.clock->set(utc(4, 17));
        run->checkDailyReview(rig.app.clock->now());
        QVERIFY(rig.finished(run));
        QCOMPARE(run->dailyReviews().size(), std::size_t(1)); // the standup's
        QVERIFY(rig.app.logText().contains("error: daily review failed: No DailyReviewOutput JSON in: no idea"));
        // The failed group's meeting ids are kept here, and the standup's is not among them as its
        // review was stored.
        QCOMPARE(run->retrying(), QSet<QString>{pricing.id});

        pricingFails = false;
        // The next morning is well past the one-hour wait, and the meeting is now left over from
        // the day before, so 09:00 is not too early.
        rig.app.clock->set(utc(5, 9));
        run->checkDailyReview(rig.app.clock->now());
        QVERIFY(rig.finished(run));
        // Two requests from the first run, one for each group, and one from the second for pricing
        // alone. A repeat within the first run would make four.
        QCOMPARE(rig.reviewBodies().size(), 3);
        QVERIFY(rig.reviewBodies().last().contains("Pricing review"));
        QVERIFY(!rig.reviewBodies().last().contains("Standup"));
        QCOMPARE(run->dailyReviews().size(), std::size_t(2));
        QCOMPARE(run->dailyReviews().back().space, std::optional<QString>(spaceA));
        // A stored review takes its meetings off the retry set; left there, they would be reviewed
        // again.
        QVERIFY(run->retrying().isEmpty());
    }

    // A group's meetings are taken from the list when its turn comes: one
    // renamed while an earlier group waits for the model is reviewed as it
    // is now, and one deleted meanwhile is left out.
    void aGroupReviewsItsMeetingsAsTheyAreWhenItsTurnComes() {
        Rig rig;
        const MeetingRecord standup = meeting(QStringLiteral("Standup"), utc(4, 9), std::nullopt);
        MeetingRecord pricing = meeting(QStringLiteral("Pricing review"), utc(4, 10), spaceA);
        // Shares the space of the pricing meeting, so the two form one group, and removing this
        // one still leaves that group something to review.
        const MeetingRecord dropped = meeting(QStringLiteral("Dropped sync"), utc(4, 11), spaceA);
        rig.save({standup, pricing, dropped});
        DailyReviewRun *run = rig.build();
        MeetingList *list = rig.app.model->meetings();
        // The standup has no space and forms the first group. Its request is the moment when the
        // second group is known but not yet sent, so both changes are made there.
        rig.review = [&](const QByteArray &body) {
            if (body.contains("Standup")) {
                pricing.title = QStringLiteral("Pricing review, renamed");
                list->upsert(pricing);
                // Removes only the file; load() then makes the list read the folder again and drop
                // the meeting. The rename has to be on the disk by then, or this load would bring
                // back the old title.
                rig.store().remove(dropped.id);
                list->load();
            }
            return reviewJSON("Done");
        };
        rig.app.clock->set(utc(4, 17));
        run->checkDailyReview(rig.app.clock->now());
        QVERIFY(rig.finished(run));
        const QList<QByteArray> bodies = rig.reviewBodies();
        QCOMPARE(bodies.size(), 2);
        // The full new title is searched for, because the transcript lines still say "Pricing
        // review" and would match the old one.
        QVERIFY(bodies[1].contains("Pricing review, renamed"));
        QVERIFY(!bodies[1].contains("Dropped sync"));
        QCOMPARE(run->dailyReviews().size(), std::size_t(2));
        QCOMPARE(run->dailyReviews().back().meetings, QStringList{QStringLiteral("Pricing review, renamed")});
    }

    // Conversations and ratings: each line once, scoped lines to their
    // meeting's space, unscoped ones and the ratings to the first group.
    void chatLinesAndRatingsGoToTheirGroups() {
        Rig rig;
        // The earlier of the two meetings, so its space is the first group and also gets what
        // belongs to no meeting.
        const MeetingRecord standup = meeting(QStringLiteral("Standup"), utc(4, 9), spaceA);
        const MeetingRecord other = meeting(QStringLiteral("Other space"), utc(4, 10),
                                            QStringLiteral("22222222-2222-4222-8222-222222222222"));
        rig.save({standup, other});
        // Tied to the standup by its id, which is how its line finds the way to that meeting's
        // space.
        SavedChat scoped{JSON::newUUID(), QStringLiteral("Q"), standup.id, utc(4, 11),
                         {line(QStringLiteral("AAAA0000-0000-4000-8000-000000000001"), QStringLiteral("about standup"),
                               utc(4, 11))}};
        // Belongs to no meeting. It repeats the scoped line under the same id and holds one from
        // 09:00 on the 3rd, 32 hours before the run, which must not be taken.
        SavedChat loose{JSON::newUUID(), QStringLiteral("Q"), std::nullopt, utc(4, 12),
                        {line(QStringLiteral("AAAA0000-0000-4000-8000-000000000002"), QStringLiteral("loose line"),
                              utc(4, 12)),
                         line(QStringLiteral("AAAA0000-0000-4000-8000-000000000001"), QStringLiteral("about standup"),
                              utc(4, 11)),
                         line(QStringLiteral("AAAA0000-0000-4000-8000-000000000003"), QStringLiteral("too old line"),
                              utc(3, 9))}};
        QVERIFY(JSONListStore<SavedChat>::onFile(rig.app.env.path(SavedChat::fileName)).save({scoped, loose}));
        QVERIFY(AnswerFeedbackStore(rig.app.env.path(AnswerFeedbackStore::fileName))
                    .save({AnswerFeedback(ChatLine::Rating::Down, AnswerFeedback::Reason::TooLong, std::nullopt,
                                          utc(4, 12), QStringLiteral("the rated question"))}));
        DailyReviewRun *run = rig.build();
        rig.app.clock->set(utc(4, 17));
        run->checkDailyReview(rig.app.clock->now());
        QVERIFY(rig.finished(run));
        // Four lines are saved: one is a repeat and one too old, which leaves the 2 counted here.
        QVERIFY(rig.app.logText().contains("daily review: 2 meetings in 2 space(s), 2 chat lines, 1 ratings"));
        const QList<QByteArray> bodies = rig.reviewBodies();
        QCOMPARE(bodies.size(), 2);
        QVERIFY(bodies[0].contains("about standup"));
        QVERIFY(bodies[0].contains("loose line"));
        QVERIFY(bodies[0].contains("the rated question"));
        // Each line and rating goes to one group only, so the second request must hold none of
        // what the first one got.
        QVERIFY(!bodies[1].contains("about standup"));
        QVERIFY(!bodies[1].contains("loose line"));
        QVERIFY(!bodies[1].contains("the rated question"));
        QVERIFY(!bodies[0].contains("too old line"));
    }

    void researchOfUnclearTerms_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("term");    // of the fix; empty: no fix
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<QString>("context"); // in the research prompt
        QTest::addColumn<QString>("title");
        // A summary of 1000 characters comes back cut to its first 400; the last row checks that
        // limit.
        const QString long1000 = QString(1000, QLatin1Char('x'));
        // The match ignores case, outer spaces and the final dot. Both meetings have the hint, and
        // the later one decides: the fix is spelled "Kafka" and not "KAFKA", and the prompt names
        // "Late sync".
        QTest::newRow("a hint in another spelling, in the newest meeting")
            << " kafka. " << "A log." << "Kafka" << "A log." << "said late" << "Late sync";
        // No hint has this term, so the transcripts are searched and the line that mentions it
        // becomes the context.
        QTest::newRow("only in a transcript") << "Flink" << "Streams." << "Flink" << "Streams." << "Flink jobs"
                                              << "Early sync";
        // With no trace in the meetings the term is still looked up, under the title "unknown" and
        // spelled as asked.
        QTest::newRow("nowhere") << "Zorblax" << "Billing." << "Zorblax" << "Billing." << "" << "unknown";
        // A summary of nothing but white space gives no fix, though the request was sent and its
        // prompt is still checked.
        QTest::newRow("blank summary") << "Zorblax" << " \n " << "" << "" << "" << "unknown";
        QTest::newRow("long summary") << "Zorblax" << long1000 << "Zorblax" << long1000.left(400) << "" << "unknown";
    }
    void researchOfUnclearTerms() {
        QFETCH(QString, asked);
        QFETCH(QString, summary);
        QFETCH(QString, term);
        QFETCH(QString, meaning);
        QFETCH(QString, context);
        QFETCH(QString, title);
        Rig rig;
        // Keeps the body of the last research request. One term is asked for, so this is the
        // prompt sent for it.
        QByteArray prompt;
        rig.research = [&](const QByteArray &body) {
            prompt = body;
            return chatCompletionsReply(QString::fromUtf8(QJsonDocument(QJsonObject{{"summary", summary}}).toJson()));
        };
        const MeetingRecord early = meeting(QStringLiteral("Early sync"), utc(4, 9), std::nullopt,
                                            {hint(QStringLiteral("KAFKA"), 0)},
                                            {QStringLiteral("x"), QStringLiteral("Flink jobs"), QStringLiteral("y")});
        const MeetingRecord late = meeting(QStringLiteral("Late sync"), utc(4, 11), std::nullopt,
                                           {hint(QStringLiteral("Kafka"), 20)}, {QStringLiteral("said late")});
        rig.save({early, late});
        DailyReviewRun *run = rig.build();
        QVERIFY(rig.app.connectWorkSource());
        // The meetings are passed oldest first, so the first row would fail if the search simply
        // took the first match in the list.
        const std::vector<DailyReview::TermFix> fixes =
            doduvadiv::waitFor(run->researchUnclear({asked}, {early, late}));
        if (term.isEmpty()) {
            QVERIFY(fixes.empty());
        } else {
            QCOMPARE(fixes.size(), std::size_t(1));
            QCOMPARE(fixes[0].term, term);
            QCOMPARE(fixes[0].meaning, meaning);
        }
        const QString sent = QString::fromUtf8(prompt); // the prompt as a JSON string
        // In the request body the prompt is itself a JSON string, so the quote before the title is
        // preceded by a backslash. The literal stands for exactly those two characters.
        QVERIFY2(sent.contains(QStringLiteral("It came up in the meeting \\\"") + title), qPrintable(sent.left(600)));
        if (!context.isEmpty())
            QVERIFY(sent.contains(context));
        // Nothing is written to the meetings.
        for (const MeetingRecord &m : rig.store().all())
            for (const Hint &h : m.hints)
                QVERIFY(!h.research);
    }

    // One refused request must not end the loop: the terms after it are still looked up, and the
    // result may hold fewer fixes than there were terms. The failing term comes first to show
    // this.
    void aFailedLookUpIsLoggedAndSkipped() {
        Rig rig;
        rig.research = [](const QByteArray &body) {
            return body.contains("Broken") ? ScriptedResponse::text("down", 400)
                                           : chatCompletionsReply(QStringLiteral("{\"summary\": \"Fine.\"}"));
        };
        DailyReviewRun *run = rig.build();
        QVERIFY(rig.app.connectWorkSource());
        const std::vector<DailyReview::TermFix> fixes = doduvadiv::waitFor(
            run->researchUnclear({QStringLiteral("Broken"), QStringLiteral("Fine")}, {}));
        QCOMPARE(fixes.size(), std::size_t(1));
        QCOMPARE(fixes[0].term, QStringLiteral("Fine"));
        QVERIFY(rig.app.logText().contains("daily review: couldn't look up Broken: "));
    }

    void mergesRewriteOnlyTheChangedMeetings() {
        Rig rig;
        // Holds the misheard term and the right one, so a merge has to join two hints into one and
        // not just rename the first. The other meeting has neither and must stay untouched.
        MeetingRecord a = meeting(QStringLiteral("A"), utc(2, 9), std::nullopt,
                                  {hint(QStringLiteral("Kubernetis"), 0), hint(QStringLiteral("Kubernetes"), 5)});
        MeetingRecord b = meeting(QStringLiteral("B"), utc(2, 10), std::nullopt, {hint(QStringLiteral("Flink"), 0)});
        rig.save({a, b});
        DailyReviewRun *run = rig.build();
        const QString bFile = rig.store().path(b.id);
        const QDateTime bWritten = QFileInfo(bFile).lastModified();
        // An empty list of merges returns without a log line, unlike a list that matches nothing,
        // which is logged with 0 meetings at the end.
        run->applyMerges({});
        QVERIFY(!rig.app.logText().contains("daily review: merged"));
        // Lets the clock move on, so that a needless rewrite of B would show as a later file time.
        // Without the pause it could fall on the same time stamp and go unnoticed.
        QTest::qWait(20);
        // The pair is written in lower case while the hint has a capital: the match ignores case,
        // and heardAs keeps the spelling the hint had. The second pair fits no hint but is still
        // named in the log.
        run->applyMerges({{QStringLiteral("kubernetis"), QStringLiteral("Kubernetes")},
                          {QStringLiteral("Nothing"), QStringLiteral("Here")}});
        const MeetingRecord *merged = rig.app.model->meetings()->find(a.id);
        QCOMPARE(merged->hints.size(), std::size_t(1));
        QCOMPARE(merged->hints[0].term, QStringLiteral("Kubernetes"));
        QCOMPARE(merged->hints[0].heardAs, std::optional<QString>(QStringLiteral("Kubernetis")));
        QVERIFY(rig.app.env.readFile(QStringLiteral("meetings/") + a.id + QStringLiteral(".json")).contains("heardAs"));
        QCOMPARE(QFileInfo(bFile).lastModified(), bWritten);
        // The number counts the meetings changed, not the pairs: two pairs, of which one matched
        // in A alone, give 1.
        QVERIFY(rig.app.logText().contains(
            QStringLiteral("daily review: merged kubernetis \u2192 Kubernetes, Nothing \u2192 Here in 1 meetings")));
        run->applyMerges({{QStringLiteral("Nothing"), QStringLiteral("Here")}});
        QVERIFY(rig.app.logText().contains(QStringLiteral("daily review: merged Nothing \u2192 Here in 0 meetings")));
    }

    // "Learned:" and "Terms:" appear only when they have something to list. Facts are joined by
    // semicolons and each part ends in a full stop, so an empty list leaves no bare heading
    // behind.
    void theMemoryToolsLine_data() {
        QTest::addColumn<QStringList>("facts");
        QTest::addColumn<bool>("withTerm");
        QTest::addColumn<QString>("line");
        QTest::newRow("facts and a term") << QStringList{"A", "B"} << true
                                          << "Mar 4, 2026 daily review: S Learned: A; B. Terms: X = Y.";
        QTest::newRow("facts only") << QStringList{"A"} << false << "Mar 4, 2026 daily review: S Learned: A.";
        QTest::newRow("a researched term only") << QStringList{} << true << "Mar 4, 2026 daily review: S Terms: X = Y.";
    }
    void theMemoryToolsLine() {
        QFETCH(QStringList, facts);
        QFETCH(bool, withTerm);
        QFETCH(QString, line);
        // Built by hand, as the text comes from the review alone and needs neither a model nor a
        // store. The date at the front of the line is that of the review, 4 March.
        DailyReview review(JSON::newUUID(), utc(4, 12), {}, QStringLiteral("S"), facts, {}, {}, {}, {}, {});
        if (withTerm)
            review.researched = {{QStringLiteral("X"), QStringLiteral("Y")}};
        QCOMPARE(DailyReviewRun::mirnText(review), line);
    }
};

// The settings go in before the application object and before any date is handled. In another time
// zone the 16:59 and 17:00 rows would fall on other local hours, and in another language "Mar 4,
// 2026" would be written differently.
int runDailyReviewRun(int argc, char **argv) {
    // Local time is UTC, the dates are written in US English.
    qputenv("TZ", "UTC");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    TestDailyReviewRun test;
    return QTest::qExec(&test, argc, argv);
}

// Registers the function and not the class, because the environment has to be set before the
// test's application object is made.
DODUVADIV_TEST_FUNCTION(runDailyReviewRun)

} // namespace tst_dailyreviewrun

#include "tst_dailyreviewrun.moc"
