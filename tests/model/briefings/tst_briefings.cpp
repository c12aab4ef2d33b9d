#include "support/TestMain.h"
#include "model/briefings/Briefings.h"

#include "DesktopNotifications.h"
#include "base/Async.h"
#include "briefing/TalkingPoints.h"
#include "support/AfterCallRig.h"
#include "support/NotificationRig.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <ctime>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
const QDateTime t0(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

UpcomingMeeting meetingIn(const QString &id, qint64 seconds, QStringList attendees = {"ana@example.com"}) {
    UpcomingMeeting m;
    m.id = id;
    m.title = "Meeting " + id;
    m.start = t0.addSecs(seconds);
    m.end = m.start.addSecs(1800);
    m.attendees = std::move(attendees);
    return m;
}

MeetingBriefing briefed(const UpcomingMeeting &m, const QDateTime &createdAt, bool notified = false) {
    return MeetingBriefing(m.id, m.title, m.start, m.attendees, "Short note", createdAt, notified);
}

// Talking points that survive the clean-up as they are: two lines, `n` characters.
QString points(int n) {
    const QString first = QStringLiteral("- Ask Ana about the Q3 billing switch [Linear]");
    return first + QLatin1Char('\n') + QString(n - first.size() - 1, QLatin1Char('x'));
}

// A past meeting with Ana: related to the meetings she is invited to.
MeetingRecord past(const QString &title, std::vector<std::pair<QString, qint64>> hints, bool summary = true) {
    MeetingRecord m;
    m.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m.title = title;
    m.attendees = {QStringLiteral("ana@example.com")};
    m.startedAt = QDateTime(QDate(2026, 2, 23), QTime(10, 0), Qt::UTC);
    for (const auto &[term, score] : hints) {
        Hint h;
        h.term = term;
        h.unfamiliarity = score;
        m.hints.push_back(h);
    }
    if (summary) {
        m.summary = MeetingSummary();
        m.summary->summary = QStringLiteral("Billing moves to Q3.");
    }
    return m;
}
} // namespace

class TestBriefings : public QObject {
    Q_OBJECT

    // The briefings of a real app model on a loopback provider, the calendar
    // held in memory. `calls` records, in order, what a tick asked of its
    // neighbours: the calendar's eight-day window, its refresh, the preparation.
    struct Rig {
        AfterCallRig app{t0};
        LoopbackServer &model = app.llm;
        const TestEnv &env = app.env;
        Briefings *briefings = nullptr;
        QStringList calls, quizzes;

        explicit Rig(std::shared_ptr<Notifier> n = nullptr) {
            app.notifier = std::move(n);
            AppModel &m = app.build();
            briefings = m.briefings();
            app.calendar->onRead = [this](const QDateTime &to) {
                if (to > t0.addDays(7))
                    calls << "window";
            };
            QObject::connect(m.calendar(), &AppModelCalendar::loadingUpcomingChanged, briefings, [this] {
                if (app.model->calendar()->loadingUpcoming())
                    calls << "refresh";
            });
            QObject::connect(briefings, &Briefings::prepareWanted, briefings, [this] { calls << "prepare"; });
            // The daily review and the prep quiz are asked for, not run, here.
            QObject::disconnect(briefings, &Briefings::dailyReviewWanted, nullptr, nullptr);
            QObject::disconnect(briefings, &Briefings::prepQuizWanted, nullptr, nullptr);
            QObject::connect(briefings, &Briefings::dailyReviewWanted, briefings, [this] { calls << "review"; });
            QObject::connect(briefings, &Briefings::prepQuizWanted, briefings,
                             [this](const MeetingBriefing &b) { quizzes << b.id; });
        }
        // A meeting under way: briefings wait.
        void goLive() { app.model->live()->begin(QStringLiteral("replay"), false, false); }
        // Past meetings in the list, without telling its listeners.
        void addQuietly(const std::vector<MeetingRecord> &meetings) {
            const QSignalBlocker quiet(app.model->meetings());
            for (const MeetingRecord &m : meetings)
                app.model->meetings()->upsert(m);
        }
        const std::vector<ArchiveItem> &archive() const { return app.model->data()->archive(); }
        QString logText() const { return app.logText(); }
    };

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The one job of a tick: the earliest meeting within 30 minutes that has
    // no briefing; nothing while a meeting is live or briefings are off.
    void tickChoosesOneJob_data() {
        QTest::addColumn<QList<qint64>>("ahead");
        QTest::addColumn<bool>("briefMe");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("written");
        QTest::newRow("10 and 25 minutes: the nearer") << QList<qint64>{1500, 600} << true << false << "1";
        QTest::newRow("exactly 1,800 s: due") << QList<qint64>{1800} << true << false << "0";
        QTest::newRow("1,801 s: not yet") << QList<qint64>{1801} << true << false << "";
        QTest::newRow("briefings off") << QList<qint64>{600} << false << false << "";
        QTest::newRow("a meeting is live") << QList<qint64>{600} << true << true << "";
    }
    void tickChoosesOneJob() {
        QFETCH(QList<qint64>, ahead);
        QFETCH(bool, briefMe);
        QFETCH(bool, live);
        QFETCH(QString, written);
        Rig rig;
        rig.app.model->settings()->setBriefMeBefore(briefMe);
        if (live)
            rig.goLive();
        std::vector<UpcomingMeeting> upcoming;
        for (int i = 0; i < ahead.size(); ++i)
            upcoming.push_back(meetingIn(QString::number(i), ahead[i], {}));
        rig.app.show(upcoming);
        rig.model.enqueue(chatCompletionsReply("- Bring the Q3 numbers"));
        rig.briefings->checkBriefings(t0);
        QCOMPARE(rig.calls, QStringList({"window", "refresh", "prepare", "review"}));
        const QString writtenID = written.isEmpty() ? QString() : rig.app.id(written);
        QCOMPARE(rig.briefings->writingBriefing(), written.isEmpty() ? QSet<QString>() : QSet<QString>{writtenID});
        if (written.isEmpty())
            return;
        QSignalSpy done(rig.briefings, &Briefings::briefingWritten);
        rig.briefings->checkBriefings(t0); // a second tick while writing starts nothing
        QVERIFY(done.wait(10000));
        QCOMPARE(rig.model.requests().size(), 1);
        QCOMPARE(rig.briefings->briefings().size(), size_t(1));
        QCOMPARE(rig.briefings->briefings()[0].id, writtenID);
        QCOMPARE(rig.briefings->briefings()[0].refreshes, std::optional<qint64>(0));
    }

    // Missing talking points: more than 300 s and at most 1,800 s ahead, to
    // the millisecond.
    void missingTalkingPointsWindow_data() {
        QTest::addColumn<qint64>("aheadMs");
        QTest::addColumn<bool>("missing");
        QTest::newRow("300 s: too close") << qint64(300'000) << false;
        QTest::newRow("300.4 s") << qint64(300'400) << true;
        QTest::newRow("1,800 s") << qint64(1'800'000) << true;
        QTest::newRow("1,800.4 s: too far") << qint64(1'800'400) << false;
    }
    void missingTalkingPointsWindow() {
        QFETCH(qint64, aheadMs);
        QFETCH(bool, missing);
        Rig rig;
        UpcomingMeeting m = meetingIn("a", 0);
        m.start = t0.addMSecs(aheadMs);
        m.end = m.start.addSecs(1800);
        m = rig.app.show({m}).at(0);
        rig.briefings->setBriefings({briefed(m, t0.addSecs(-60))});
        const auto found = rig.briefings->missingTalkingPoints(t0);
        QCOMPARE(found.has_value(), missing);
        if (found)
            QCOMPARE(found->first.id, m.id);
    }

    // The tick's calendar window ends at the start of the day eight days on,
    // in the calendar's zone, also on a day whose midnight the clocks skip.
    void tickWindowEndsAtAStartOfDay() {
        const QByteArray oldTZ = qgetenv("TZ");
        const bool hadTZ = qEnvironmentVariableIsSet("TZ");
        const auto restore = qScopeGuard([&] {
            if (hadTZ)
                qputenv("TZ", oldTZ);
            else
                qunsetenv("TZ");
            tzset();
        });
        qputenv("TZ", "America/Sao_Paulo"); // 2018-11-04 began at 01:00
        tzset();
        Rig rig;
        QList<QDateTime> reads;
        rig.app.calendar->onRead = [&](const QDateTime &to) { reads << to; };
        rig.briefings->checkBriefings(QDateTime(QDate(2018, 11, 4), QTime(15, 0), Qt::UTC));
        QVERIFY(!reads.isEmpty());
        QCOMPARE(reads.first(), QDateTime(QDate(2018, 11, 12), QTime(2, 0), Qt::UTC)); // local midnight
    }

    // A failing model still leaves a briefing: the one built without it.
    void failedModelGivesTheLocalBriefing() {
        Rig rig;
        const UpcomingMeeting m = meetingIn("a", 600, {});
        rig.model.enqueue(ScriptedResponse::json(R"({"error":{"message":"down"}})", 500));
        QSignalSpy done(rig.briefings, &Briefings::briefingWritten);
        rig.briefings->writeBriefing(m, false);
        rig.briefings->writeBriefing(m, false);
        QVERIFY(done.wait(10000));
        QCOMPARE(rig.briefings->briefings().at(0).text,
                 QStringLiteral("Nothing from earlier meetings or tasks relates to this one yet."));
        QVERIFY(rig.briefings->writingBriefing().isEmpty());
        QTRY_VERIFY(rig.logText().contains("briefing for Meeting a failed: "));
        QTRY_VERIFY(rig.logText().contains("briefing written for Meeting a in "));
        QVERIFY(rig.briefings->refiningBriefing().isEmpty()); // not worth deep prep: no talking points
        QCOMPARE(rig.quizzes, QStringList{"a"}); // a quiz instead
    }

    void localBriefing_data() {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<int>("terms");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << 0 << 0 << false << "Nothing from earlier meetings or tasks relates to this one yet.";
        QTest::newRow("8 tasks, 9 terms")
            << 8 << 9 << true
            << "**Last time** (Pricing review, Feb 23, 2026): Billing moves to Q3.\n\n**You owe:**\n- t0\n- t1\n- t2\n"
               "- t3\n- t4\n\n**Might come up:** w0, w1, w2, w3, w4, w5";
    }
    void localBriefing() {
        QFETCH(int, tasks);
        QFETCH(int, terms);
        QFETCH(bool, summary);
        QFETCH(QString, expected);
        std::vector<WorkItem> items;
        for (int i = 0; i < tasks; ++i) {
            WorkItem w;
            w.title = QString("t%1").arg(i);
            items.push_back(w);
        }
        QStringList words;
        for (int i = 0; i < terms; ++i)
            words << QString("w%1").arg(i);
        QCOMPARE(Briefings::localBriefing({past("Pricing review", {}, summary)}, items, words), expected);
    }

    // Terms: unfamiliar (60 or more), unknown to the profile, each once; the
    // prepared pack only for the same event and at most 2,500 characters.
    void briefingContext() {
        Rig rig;
        const MeetingRecord one = past("One", {{"ARR", 80}, {"NRR", 59}}), two = past("Two", {{"ARR", 90}, {"CAC", 60}});
        rig.app.model->meetings()->upsert(one);
        rig.app.model->meetings()->upsert(two);
        QCOMPARE(rig.app.model->calendar()->related(meetingIn("a", 600)).meetings.size(), size_t(2));
        ContextPack pack;
        pack.summary = QString(3000, 'p');
        rig.app.model->meetingContext()->setPreparedContext(PreparedContext{"a", "Meeting a", pack, t0});
        Briefings::Context c = rig.briefings->briefingContext(meetingIn("a", 600));
        QCOMPARE(c.terms, QStringList({"ARR", "CAC"}));
        QVERIFY(c.prepared.contains(QString(2500, 'p')) && !c.prepared.contains(QString(2501, 'p')));
        c = rig.briefings->briefingContext(meetingIn("b", 600));
        QVERIFY(!c.prepared.contains('p'));
    }

    // Mend: what was written on the briefing while the model ran (talking
    // points, a deck) is kept by the rewrite; two records of the meeting
    // become one; the refresh is counted.
    void rewriteKeepsWorkDoneMeanwhile() {
        Rig rig;
        const UpcomingMeeting m = meetingIn("a", 600, {});
        MeetingBriefing old = briefed(m, t0.addSecs(-600));
        old.refreshes = 1;
        MeetingBriefing twin = briefed(m, t0.addSecs(-500));
        twin.id = "a-reissued";
        rig.briefings->setBriefings({old, twin});
        rig.model.enqueue(chatCompletionsReply("- Fresh note"));
        QSignalSpy done(rig.briefings, &Briefings::briefingWritten);
        rig.briefings->writeBriefing(m, true);
        std::vector<MeetingBriefing> meanwhile = rig.briefings->briefings();
        meanwhile[0].talkingPoints = QStringLiteral("Points written meanwhile");
        meanwhile[0].deckID = QStringLiteral("DECK");
        rig.briefings->setBriefings(meanwhile);
        QVERIFY(done.wait(10000));
        QCOMPARE(rig.briefings->briefings().size(), size_t(1));
        const MeetingBriefing &now = rig.briefings->briefings()[0];
        QCOMPARE(now.talkingPoints, std::optional<QString>("Points written meanwhile"));
        QCOMPARE(now.deckID, std::optional<QString>("DECK"));
        QCOMPARE(now.refreshes, std::optional<qint64>(2));
        QVERIFY(!now.notified);
    }

    // The related search behind a signature runs once per meeting until the
    // meeting or task lists change; then a new related meeting makes the
    // talking points stale and the tick rewrites the briefing, counting it.
    void staleSignatureRewrites() {
        Rig rig;
        const UpcomingMeeting m = rig.app.show({meetingIn("a", 900)}).at(0);
        MeetingBriefing b = briefed(m, t0.addSecs(-600));
        b.talkingPoints = points(300);
        b.talkingPointsAt = t0.addSecs(-600);
        b.signature = rig.briefings->briefingSignature(m);
        rig.briefings->setBriefings({b});
        rig.briefings->checkBriefings(t0);
        rig.briefings->checkBriefings(t0);
        QVERIFY(rig.briefings->writingBriefing().isEmpty());

        // A related meeting the list did not announce: the kept ids stand.
        rig.addQuietly({past("One", {})});
        rig.briefings->checkBriefings(t0);
        QVERIFY(rig.briefings->writingBriefing().isEmpty()); // not seen before the lists change
        rig.briefings->invalidateRelated();
        rig.model.enqueue(chatCompletionsReply("- Fresh note"));
        rig.model.enqueue(chatCompletionsReply(points(260)));
        QSignalSpy ended(rig.briefings, &Briefings::talkingPointsEnded);
        rig.briefings->checkBriefings(t0);
        QCOMPARE(rig.briefings->writingBriefing(), QSet<QString>{m.id});
        QVERIFY(ended.wait(10000));
        QTRY_VERIFY(rig.logText().contains(
            "talking points for Meeting a: the meeting or what Doduvadiv knows about it changed, rewriting"));
        const MeetingBriefing now = rig.briefings->briefings().at(0);
        QCOMPARE(now.refreshes, std::optional<qint64>(1));
        QCOMPARE(now.signature, std::optional<QString>(rig.briefings->briefingSignature(m)));
        QCOMPARE(now.talkingPoints, std::optional<QString>(points(260)));
    }

    // 200 characters over two lines are stored, 199 or a single line are not.
    void talkingPointsNeedTwoHundredCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        QTest::newRow("200") << points(200) << true;
        QTest::newRow("199") << points(199) << false;
        QTest::newRow("one line of 500") << QString(500, 'x') << false;
    }
    void talkingPointsNeedTwoHundredCharacters() {
        QFETCH(QString, text);
        QFETCH(bool, stored);
        QCOMPARE(TalkingPoints::clean(text, "Meeting a"), text);
        Rig rig;
        const UpcomingMeeting m = meetingIn("a", 900);
        // Created with milliseconds; the stored copy keeps whole seconds (mend).
        const QDateTime created = t0.addMSecs(-60'250);
        rig.briefings->setBriefings({briefed(m, created.addMSecs(-created.time().msec()))});
        rig.model.enqueue(chatCompletionsReply(text));
        doduvadiv::waitFor(rig.briefings->writeTalkingPoints(m, created, "What we know"));
        QCOMPARE(rig.briefings->briefings()[0].talkingPoints.has_value(), stored);
        QVERIFY(rig.briefings->refiningBriefing().isEmpty());
        QCOMPARE(rig.briefings->talkingPointsTried().size(), 1);
        QVERIFY(rig.model.requests().at(0).body.contains("talking points for an upcoming meeting"));
        if (stored) {
            QCOMPARE(rig.briefings->briefings()[0].sources, std::optional<QStringList>(QStringList{"Linear"}));
            QTRY_VERIFY(rig.logText().contains("talking points written for Meeting a in 0 s (2 lines; searched ; cited Linear)"));
        } else {
            QTRY_VERIFY(rig.logText().contains(QString("talking points for Meeting a: not written (%1 characters in 0 s)")
                                                   .arg(text.size())));
        }
        QCOMPARE(rig.quizzes, QStringList{"a"}); // from the talking points, or since the briefing has none
        // The agent is asked once: the reply calls no tool.
        QCOMPARE(rig.model.requests().size(), 1);
    }

    // The later of two briefings of the meeting gets them; one replaced
    // while the model ran (created before the given time) gets none.
    void talkingPointsFindTheBriefingAgain() {
        Rig rig;
        const UpcomingMeeting m = meetingIn("a", 900);
        MeetingBriefing first = briefed(m, t0);
        MeetingBriefing second = briefed(m, t0.addSecs(5));
        second.id = "a-reissued";
        rig.briefings->setBriefings({first, second});
        rig.model.enqueue(chatCompletionsReply(points(300)));
        doduvadiv::waitFor(rig.briefings->writeTalkingPoints(m, t0, "ctx"));
        QVERIFY(!rig.briefings->briefings()[0].talkingPoints);
        QVERIFY(rig.briefings->briefings()[1].talkingPoints);

        rig.model.enqueue(chatCompletionsReply(points(300)));
        rig.briefings->setBriefings({briefed(m, t0)});
        doduvadiv::waitFor(rig.briefings->writeTalkingPoints(m, t0.addSecs(60), "ctx"));
        QVERIFY(!rig.briefings->briefings()[0].talkingPoints);
    }

    void presenting() {
        Rig rig;
        UpcomingMeeting mine = meetingIn("a", 900);
        mine.organizedByMe = true;
        rig.app.show({mine, meetingIn("b", 900)});
        const QString a = rig.app.id("a");
        QVERIFY(rig.briefings->isPresenting(a));
        QVERIFY(!rig.briefings->isPresenting(rig.app.id("b")));
        QVERIFY(!rig.briefings->isPresenting("gone"));
        rig.briefings->setPresenting(a, false);
        QVERIFY(!rig.briefings->isPresenting(a));
        QCOMPARE(rig.app.model->settings()->presentingOverrides(), (QHash<QString, bool>{{a, false}}));
        rig.briefings->setPresenting("gone", true);
        QVERIFY(rig.briefings->isPresenting("gone"));
    }

    // Fewer than three slides are refused; a deck without a title line gets
    // the meeting's; a new deck replaces the old one.
    void slides_data() {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("title");
        QTest::newRow("two slides") << "## One\n- a\n---\n## Two\n- b" << false << "";
        QTest::newRow("three, untitled") << "## One\n- a\n---\n## Two\n- b\n---\n## Sources\n- c" << true << "Meeting a";
        QTest::newRow("three, titled") << "# Q3 plan\n## One\n- a\n---\n## Two\n- b\n---\n## Sources\n- c" << true
                                       << "Q3 plan";
    }
    void slides() {
        QFETCH(QString, deck);
        QFETCH(bool, written);
        QFETCH(QString, title);
        Rig rig;
        const UpcomingMeeting m = rig.app.show({meetingIn("a", 900)}).at(0);
        MeetingBriefing b = briefed(m, t0);
        b.talkingPoints = points(300);
        b.deckID = "OLD";
        ArchiveItem old;
        old.id = "OLD";
        rig.app.model->workspaceItems()->saveArchive({old});
        rig.briefings->setBriefings({b});
        rig.model.enqueue(chatCompletionsReply(deck));
        QSignalSpy ended(rig.briefings, &Briefings::slidesEnded);
        rig.briefings->writeSlides(m.id);
        rig.briefings->writeSlides(m.id);
        QVERIFY(ended.wait(10000));
        QCOMPARE(rig.model.requests().size(), 1);
        QCOMPARE(ended.at(0).at(1).toBool(), written);
        QCOMPARE(rig.archive().size(), size_t(1));
        if (!written) {
            QCOMPARE(rig.archive()[0].id, QStringLiteral("OLD"));
            QTRY_VERIFY(rig.logText().contains("slides for Meeting a: not written"));
            return;
        }
        QCOMPARE(rig.archive()[0].title, title);
        QCOMPARE(rig.archive()[0].kind, ArchiveItem::Kind::Presentation);
        QCOMPARE(rig.archive()[0].request, QStringLiteral("Slides for Meeting a"));
        QCOMPARE(rig.briefings->briefings()[0].deckID, std::optional<QString>(rig.archive()[0].id));
        QTRY_VERIFY(rig.logText().contains("slides written for Meeting a: 3 slides"));
    }

    // Announcing: marked and saved once, "<title> in <n> min" with halves
    // rounded away from zero and at least 1, posted at once.
    void announce() {
        auto bus = std::make_unique<NotificationRig>();
        if (!bus->startBus() || !bus->startDunst())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(bus->problem()));
        Rig rig(std::make_shared<DesktopNotifications>(bus->bus(), std::make_shared<ManualClock>(t0)));
        rig.briefings->setBriefings({briefed(meetingIn("a", 30), t0), briefed(meetingIn("b", -50), t0),
                                     briefed(meetingIn("c", 150), t0), briefed(meetingIn("d", 299), t0),
                                     briefed(meetingIn("e", 301), t0), briefed(meetingIn("f", 200), t0, true)});
        rig.briefings->checkBriefings(t0);
        QTRY_COMPARE_WITH_TIMEOUT(bus->closedHistory().size(), 4, 10000);
        QStringList titles;
        for (const QJsonValue &v : bus->closedHistory())
            titles << v.toObject().value("summary").toString();
        titles.sort();
        QCOMPARE(titles, QStringList({"Meeting a in 1 min", "Meeting b in 1 min", "Meeting c in 3 min",
                                      "Meeting d in 5 min"}));
        int notified = 0;
        for (const MeetingBriefing &b : rig.briefings->briefings())
            notified += b.notified;
        QCOMPARE(notified, 5);
        QVERIFY(QFile::exists(rig.env.path("briefings.json")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestBriefings)
#include "tst_briefings.moc"
