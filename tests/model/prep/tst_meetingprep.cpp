/*
 * Checks the preparation made shortly before a meeting: which upcoming meeting is chosen, how the
 * pack built by the model is completed and stored, and what is kept when the build fails or the
 * app model retires. Tests show a calendar through the rig, queue replies on a loopback server,
 * run one tick with prepareUpcomingMeeting() and wait for preparationEnded. The later tests call
 * the steps directly: extended() adds notes and current work to a summary, and myCurrentWork()
 * asks for the user's own tasks.
 */
#include "support/TestMain.h"
#include "model/prep/MeetingPrep.h"

#include "base/Async.h"
#include "support/AfterCallRig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_meetingprep {
// The same fixed instant goes to the rig, the meetings' start times and the tick, so the limits in
// seconds can be hit exactly.
const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// The start is rounded to whole milliseconds: 30.4 becomes 30400 ms after the fixed instant, which
// keeps fractions of a second apart from the limits. The calendar's name doubles as its id.
UpcomingMeeting meetingAt(const QString &id, double secondsAhead, QStringList attendees = {"ana@example.com"},
                      std::optional<QString> link = std::nullopt, QString calendar = "Work") {
    UpcomingMeeting m;
    m.id = id;
    m.title = "Meeting " + id;
    m.start = now.addMSecs(qint64(std::llround(secondsAhead * 1000)));
    m.end = m.start.addSecs(1800);
    m.attendees = std::move(attendees);
    m.joinURL = std::move(link);
    m.calendar = calendar;
    m.calendarID = calendar;
    return m;
}

// Title and attendees are left empty so that a test can see them filled in from the meeting. The
// JSON sits in a code fence, which the parser must cope with, and its single glossary entry gives
// the "1 terms" in the log.
QString packReply() {
    return QStringLiteral("```json\n{\"meetingTitle\": \"\", \"attendees\": [], \"summary\": \"Status of billing\", "
                          "\"glossary\": [{\"term\": \"ARR\", \"meaning\": \"Annual revenue\", \"userKnows\": false}], "
                          "\"builtAt\": \"2020-01-01T00:00:00Z\"}\n```");
}

class TestMeetingPrep : public QObject {
    Q_OBJECT

    // The preparation of a real app model on a loopback provider; `sources`
    // gives the agent a work source to search.
    struct Rig {
        AfterCallRig app{now};
        LoopbackServer &model = app.llm;
        MeetingPrep *prep = nullptr;

        // Without sources the agent has nothing to search, which is how the tests reach the cases
        // where no preparation may start.
        explicit Rig(bool sources = true) {
            prep = app.build().prep();
            if (sources)
                QVERIFY(app.connectWorkSource());
        }
        std::optional<PreparedContext> prepared() const { return app.model->meetingContext()->preparedContext(); }
        QString logText() const { return app.logText(); }
    };

private Q_SLOTS:
    // Fixes the default locale, so that text formatted with it doesn't depend on the machine
    // running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Only the first meeting in (30 s, 360 s] with a link or attendees; a
    // personal first one means nothing this tick.
    void whichMeetingIsPrepared_data() {
        QTest::addColumn<QList<double>>("ahead"); // seconds
        QTest::addColumn<QList<bool>>("withPeople");
        QTest::addColumn<QStringList>("calendars");
        QTest::addColumn<QString>("chosen"); // index, or empty
        QTest::newRow("exactly 30 s: no") << QList<double>{30} << QList<bool>{true} << QStringList{"Work"} << "";
        // Catches a comparison in whole seconds: 30.4 cut to 30 would fall on the excluded limit
        // and be missed. The 360.4 row does the same at the far end, where a cut to 360 would let
        // the meeting in.
        QTest::newRow("30.4 s: yes") << QList<double>{30.4} << QList<bool>{true} << QStringList{"Work"} << "0";
        QTest::newRow("exactly 360 s: yes") << QList<double>{360} << QList<bool>{true} << QStringList{"Work"} << "0";
        QTest::newRow("360.4 s: no") << QList<double>{360.4} << QList<bool>{true} << QStringList{"Work"} << "";
        QTest::newRow("361 s: no") << QList<double>{361} << QList<bool>{true} << QStringList{"Work"} << "";
        QTest::newRow("no link nor attendees: the next")
            << QList<double>{100, 200} << QList<bool>{false, true} << QStringList{"Work", "Work"} << "1";
        QTest::newRow("personal first: none")
            << QList<double>{100, 200} << QList<bool>{true, true} << QStringList{"Family", "Work"} << "";
    }
    void whichMeetingIsPrepared() {
        QFETCH(QList<double>, ahead);
        QFETCH(QList<bool>, withPeople);
        QFETCH(QStringList, calendars);
        QFETCH(QString, chosen);
        Rig rig;
        // False marks the Family calendar as personal. Its meeting comes first in the last row and
        // ends the search, although a work meeting follows within the limits.
        rig.app.model->settings()->setCalendarKinds({{"Family", false}});
        std::vector<UpcomingMeeting> upcoming;
        for (int i = 0; i < ahead.size(); ++i)
            upcoming.push_back(meetingAt(QString::number(i), ahead[i],
                                         withPeople[i] ? QStringList{"ana@example.com"} : QStringList(),
                                         std::nullopt, calendars[i]));
        rig.app.show(upcoming);
        // Replies are queued in the order they are asked for: the pack first, then the user's own
        // work.
        rig.model.enqueue(chatCompletionsReply(packReply()));
        rig.model.enqueue(chatCompletionsReply("none")); // the user's own work
        rig.prep->prepareUpcomingMeeting(now);
        // A row names its meeting by index, which is also the short id given to meetingAt(); the
        // rig turns that into the id the model uses.
        const QString chosenID = chosen.isEmpty() ? QString() : rig.app.id(chosen);
        // The choice is made within the call itself, so it can be checked before any reply has
        // come.
        QCOMPARE(rig.prep->preparingEventID().value_or(QString()), chosenID);
        if (chosen.isEmpty())
            return;
        // Created after the start without risk of missing the signal: the check above has just
        // shown that the preparation is still running.
        QSignalSpy ended(rig.prep, &MeetingPrep::preparationEnded);
        QVERIFY(ended.wait(10000));
        QVERIFY(rig.prepared());
        QCOMPARE(rig.prepared()->eventID, chosenID);
        QCOMPARE(rig.prepared()->pack.meetingTitle, "Meeting " + chosen); // the pack's was empty
        QCOMPARE(rig.prepared()->pack.attendees, QStringList{"ana@example.com"});
        QVERIFY(!rig.prep->preparingEventID());
        QTRY_VERIFY(rig.logText().contains("prep: context for Meeting " + chosen + " ready in 0 s (1 terms)"));
        // Prepared once: the next tick leaves it.
        rig.prep->prepareUpcomingMeeting(now);
        QVERIFY(!rig.prep->preparingEventID());
    }

    void nothingWithoutSourcesOrBriefings() {
        Rig rig(false);
        rig.app.show({meetingAt("a", 100)});
        rig.prep->prepareUpcomingMeeting(now);
        QVERIFY(!rig.prep->preparingEventID());
        QVERIFY(rig.app.connectWorkSource());
        // A source is now connected, so switching briefings off is the one thing left that can
        // stop the preparation.
        rig.app.model->settings()->setBriefMeBefore(false);
        rig.prep->prepareUpcomingMeeting(now);
        QVERIFY(!rig.prep->preparingEventID());
    }

    // The model retires while the pack is built: the context stays as it was.
    void aRetiredModelInstallsNothing() {
        Rig rig;
        // A recognisable older context: if anything were installed, the event id would no longer
        // be "old".
        rig.app.model->meetingContext()->setPreparedContext(PreparedContext{"old", "Old", ContextPack(), now});
        rig.app.show({meetingAt("a", 100)});
        rig.model.enqueue(chatCompletionsReply(packReply()));
        rig.model.enqueue(chatCompletionsReply("none"));
        QSignalSpy ended(rig.prep, &MeetingPrep::preparationEnded);
        rig.prep->prepareUpcomingMeeting(now);
        // Comes before the wait, so the good reply queued above reaches a model that has already
        // retired. The preparation still has to end, with false as the signal's second argument.
        rig.app.model->retire();
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.at(0).at(1).toBool(), false);
        QCOMPARE(rig.prepared()->eventID, QStringLiteral("old"));
        QVERIFY(!rig.prep->preparingEventID());
        QCOMPARE(rig.model.requests().size(), 1); // the user's own work is not asked for
    }

    void failedBuildKeepsTheOldContext() {
        Rig rig;
        rig.app.model->meetingContext()->setPreparedContext(PreparedContext{"old", "Old", ContextPack(), now});
        rig.app.show({meetingAt("a", 100)});
        // An answer without any JSON. The preparation ends and frees its event id, and the failure
        // goes to the log.
        rig.model.enqueue(chatCompletionsReply("no pack here, sorry"));
        QSignalSpy ended(rig.prep, &MeetingPrep::preparationEnded);
        rig.prep->prepareUpcomingMeeting(now);
        QVERIFY(ended.wait(10000));
        QCOMPARE(rig.prepared()->eventID, QStringLiteral("old"));
        QVERIFY(!rig.prep->preparingEventID());
        QTRY_VERIFY(rig.logText().contains("prep: context for Meeting a failed: "));
    }

    void summaryAdditions_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("notes"); // "-" none
        QTest::addColumn<QString>("work");  // "-" none
        QTest::addColumn<QString>("expected");
        // With nothing in front, the added heading opens the summary without leading blank lines.
        QTest::newRow("empty summary, notes") << "" << "Ask about Q3" << "-"
                                              << "Briefing written before the meeting:\nAsk about Q3";
        QTest::newRow("both after a summary")
            << "S" << "N" << "W"
            << "S\n\nBriefing written before the meeting:\nN\n\nThe user's own current work, from their tools:\nW";
        // The notes are present here but empty, unlike "-", which means none were given. Neither
        // may leave a bare heading behind.
        QTest::newRow("empty talking points add nothing") << "S" << "" << "-" << "S";
    }
    void summaryAdditions() {
        QFETCH(QString, summary);
        QFETCH(QString, notes);
        QFETCH(QString, work);
        QFETCH(QString, expected);
        ContextPack pack;
        pack.summary = summary;
        const auto opt = [](const QString &s) { return s == "-" ? std::nullopt : std::optional<QString>(s); };
        QCOMPARE(MeetingPrep::extended(pack, meetingAt("a", 100), opt(notes), opt(work)).summary, expected);
    }

    // Each part has its own limit: 6000 letters of notes become 5000 and 4000 of work become 3000.
    // The text expected on both sides of each run makes the check exact, since a longer run
    // wouldn't match.
    void notesAreCut() {
        const ContextPack pack =
            MeetingPrep::extended(ContextPack(), meetingAt("a", 100), QString(6000, 'n'), QString(4000, 'w'));
        QVERIFY(pack.summary.contains(QStringLiteral(":\n") + QString(5000, 'n') + QStringLiteral("\n\n")));
        QVERIFY(pack.summary.endsWith(QStringLiteral(":\n") + QString(3000, 'w')));
    }

    // "none" in any case means nothing found; a sentence starting with it is text.
    void currentWorkReplies_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "-" none
        QTest::newRow("none") << " NONE \n" << "-";
        QTest::newRow("a sentence") << "None of the tickets moved; PAY-12 is open." << "None of the tickets moved; PAY-12 is open.";
        // Blank space is trimmed from the ends only; the empty line between the bullets stays.
        QTest::newRow("bullets") << "\n- PAY-12 billing\n\n- Pricing page\n" << "- PAY-12 billing\n\n- Pricing page";
    }
    void currentWorkReplies() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Rig rig;
        rig.model.enqueue(chatCompletionsReply(text));
        const std::optional<QString> work = doduvadiv::waitFor(rig.prep->myCurrentWork(meetingAt("a", 100)));
        // The dash keeps no result apart from an empty text, which would also fail this
        // comparison.
        QCOMPARE(work.value_or("-"), expected);
        QTRY_VERIFY2(rig.logText().contains("agent: "), qPrintable(rig.logText()));
        // Logged in each of these cases, even when the reply was "none".
        QTRY_VERIFY(rig.logText().contains("prep: your work for Meeting a: "));
    }

    void currentWorkNeedsAnAgentAndSources() {
        Rig rig(false);
        QVERIFY(!doduvadiv::waitFor(rig.prep->myCurrentWork(meetingAt("a", 100))));
        // An empty result alone could also come from a failed request; this shows that none was
        // sent.
        QVERIFY(rig.model.requests().isEmpty());
    }
};

} // namespace tst_meetingprep

using tst_meetingprep::TestMeetingPrep;
// The using declaration above lets the macro take the class by its bare name, although it lives in
// a namespace.
DODUVADIV_TEST_GUILESS_MAIN(TestMeetingPrep)
#include "tst_meetingprep.moc"
