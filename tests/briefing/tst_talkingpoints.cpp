// Talking points: the change signature and refresh policy, the small
// decisions, the knowledge block and prompts, the clean-up and the cited sources.
#include "support/TestMain.h"
#include "briefing/TalkingPoints.h"

#include "base/JSON.h"
#include "records/TestRecords.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_talkingpoints {
// The reference for meeting starts and writing times alike. A meeting 600 s ahead starts at 9:10,
// which is the time the expected prompt shows.
const QDateTime now(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);

// `startsIn` is in seconds but `minutes` is in minutes. Passing 0 minutes makes an event that ends
// when it starts.
UpcomingMeeting upcoming(const QString &id, const QString &title, qint64 startsIn, qint64 minutes = 30) {
    UpcomingMeeting e;
    e.id = id;
    e.title = title;
    e.start = now.addSecs(startsIn);
    e.end = e.start.addSecs(minutes * 60);
    return e;
}

// A briefing whose talking points were written `writtenAgo` seconds ago under signature "old".
MeetingBriefing written(const QString &id, qint64 startsIn, qint64 writtenAgo, std::optional<qint64> refreshes = {}) {
    MeetingBriefing b(id, QStringLiteral("Sync"), now.addSecs(startsIn), {}, QStringLiteral("text"),
                      now.addDays(-1), true);
    // Tests pass "old" to stand for an unchanged meeting and any other signature for a changed
    // one.
    b.signature = QStringLiteral("old");
    b.talkingPointsAt = now.addSecs(-writtenAgo);
    // Left empty by default, which the staleness check treats like no refresh done so far.
    b.refreshes = refreshes;
    return b;
}

// Reports the first differing line with its number, which is easier to read than two long texts.
// `value(i)` gives an empty string past the end, so texts of different length can be walked
// together. QFAIL leaves only this helper, so the calling test goes on with its next statement.
void compareLines(const QString &actual, const QString &expected) {
    const QStringList a = actual.split(QLatin1Char('\n')), b = expected.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            QFAIL(qPrintable(QStringLiteral("line %1:\n got: %2\nwant: %3").arg(i + 1).arg(a.value(i), b.value(i))));
}

// Mixes brackets that name a source with ones that must not count: placeholders, a number, a
// Markdown link, lower-case text, a single letter and nested brackets. Jira is cited twice to
// check that it is listed once.
QString citingText() {
    return QStringLiteral("Rollout slipped [Jira ABC-123], see [Notion · Launch plan] and [Slack · #eng, Dec 3].\n"
                          "Agreed in [Doduvadiv · Weekly sync, Dec 1]; owner [TBD] [confirm with Ana] [12]\n"
                          "[Granola · Kickoff, Nov 30] and again [Jira PLAT-9]; a [link](https://x.test)\n"
                          "[lower case] [X] [outer [Inner] text]");
}

// Expected for the inputs in `prompt`. The name from the profile replaces "the user" in many
// places but not in all, the agenda keeps its outer blanks, and empty knowledge reads "(nothing
// yet)". The 45 minutes appear both in the WHEN line and in the rule on time budgets.
QString expectedPrompt() {
    return QStringLiteral(
        "Write Ann's talking points for an upcoming meeting: a full document to read before it and keep open during "
        "it. Ann attends this meeting; write what they should bring up, ask and be ready to answer, in order.\n\n"
        "MEETING: Acme QBR\n"
        "WHEN: Dec 14, 2026, 9:10 AM, 45 minutes\n"
        "ATTENDEES: Dana Reyes, Omar\n"
        "CALENDAR DESCRIPTION / AGENDA:\n Review Q4 \n\n"
        "HOW TO GATHER IT (do this before writing):\n"
        "1. Start with Doduvadiv's own memory below, then search it further (your memory and past meetings tools) for "
        "these attendees and this topic: earlier meetings, recaps, decisions, open tasks, terms.\n"
        "2. Then search each of the user's connected sources that could hold something on this meeting: Jira, "
        "Notion. Look for tickets and their status, documents, specs and process pages, recent threads and "
        "decisions, earlier meeting notes, numbers and dates. Search by the meeting's topic words, the attendees' "
        "names and any ticket or project names you find. Read the most relevant results.\n"
        "3. Read-only: search and read only. Never send, post, create, edit or respond to anything.\n\n"
        "WHAT DODUVADIV ALREADY KNOWS:\n(nothing yet)\n\n"
        "Use only past meetings, tasks, terms and memory notes that are clearly about this meeting's company, people "
        "or subject. Leave everything else out, even if it is in the records below: never fill a prep or briefing "
        "with unrelated work topics. If nothing in the records matches, say so in one short line and work from what "
        "the user told you.\n\n"
        "WRITE IT IN MARKDOWN, no preamble and no title line, in this shape (adapt the section names to the meeting; "
        "a 1:1, a status sync, a decision meeting and a customer call need different sections):\n\n"
        "**Attendees:** each person with their role or what they own here, when known.\n\n"
        "## 1. Why we're here (N min)\n"
        "The purpose and the outcome to leave with, in two or three sentences.\n\n"
        "## 2. … (N min)\n"
        "Then 2–5 numbered sections for the body: the evidence (ticket keys, numbers, dates, statuses, quotes from "
        "earlier meetings), the process or plan to walk through, what changed since last time. Short bullets.\n\n"
        "## Decisions needed\n"
        "Each decision the group must make, with the owner in bold and the options if known.\n\n"
        "## Timeline and how we'll measure success\n"
        "Dates, milestones and the measures, only when the sources have them.\n\n"
        "## N. Close (N min)\n"
        "Recap of decisions and owners, next steps, when to follow up.\n\n"
        "## Prep notes for you\n"
        "**Objections to expect:** each likely pushback or hard question, then \"→\" and a suggested answer from the "
        "evidence.\n"
        "**Loose ends to tidy up first:** things to fix before the meeting (tickets still in the wrong status, "
        "missing owners, unanswered threads, tasks Ann owes these people).\n\n"
        "RULES:\n"
        "- Time budgets in brackets after each numbered heading, adding up to about 45 minutes.\n"
        "- Cite every fact inline right after it, in brackets with the source and the item: [Jira ABC-123], [Notion "
        "· page title], [Slack · #channel, date], [Doduvadiv · meeting title, date], [Granola · meeting, date]. Use "
        "the real names of the sources and items you found; never make one up.\n"
        "- Use real ticket keys, numbers, names and dates from the sources. Nothing invented: where something is "
        "unknown, write [TBD] or leave the section out. Never write \"(none)\" or an empty bullet.\n"
        "- At most about 650 words. Plain, direct sentences Ann can say out loud.");
}

// What the user said comes first, then people, past meetings, open tasks, terms and prepared
// context, with a blank line between blocks. Only six of the seven key points passed in are kept.
// The second meeting has no recap and is reduced to its heading line.
QString expectedContext() {
    return QStringLiteral(
        "WHAT THE USER TOLD DODUVADIV ABOUT THIS MEETING (emails, notes, files; the most reliable source):\nSSO first\n\n"
        "ABOUT Dana: VP Sales\n\n"
        "PAST MEETING [Doduvadiv · Acme kickoff, Dec 1, 2026] Agreed a pilot.\n"
        "  Key points: k1; k2; k3; k4; k5; k6\n"
        "  Action items: Ann: pricing\n\n"
        "PAST MEETING [Doduvadiv · Weekly sync, Dec 1, 2026]\n\n"
        "THE USER'S OPEN TASKS: Send pricing (due Friday)\n\n"
        "TERMS FROM PAST MEETINGS: SSO\n\n"
        "PREPARED CONTEXT:\nJira ACME-7");
}

class TestTalkingPoints : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The WHEN line and the meeting dates are compared as formatted text, so the zone and the
        // locale must not come from the machine.
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void stableHash() {
        // These are the 64-bit FNV-1a results in lower-case hex; the empty string gives the
        // algorithm's starting value. Fixed literals show that the result is the same in every
        // run, which `qHash` with its random seed would not promise.
        QCOMPARE(TalkingPoints::stableHash(QString()), QStringLiteral("cbf29ce484222325"));
        QCOMPARE(TalkingPoints::stableHash(QStringLiteral("abc")), QStringLiteral("e71fa2190541574b"));
    }

    void signature_data() {
        QTest::addColumn<UpcomingMeeting>("changed");
        QTest::addColumn<QStringList>("related");
        QTest::addColumn<bool>("same");
        // Must have the same values as the `base` in `signature()`, because each row is compared
        // with the signature of that one.
        UpcomingMeeting base = upcoming("a", "Acme sync", 600);
        base.attendees = {"Dana", "Omar"};
        base.notes = QStringLiteral("Agenda");
        const QStringList related{"M1", "T1"};
        UpcomingMeeting e = base;
        // Attendees are compared trimmed, without regard to case and in any order, and related IDs
        // in any order too. Without this, a calendar that merely lists people differently would
        // look like a changed meeting.
        e.attendees = {" omar", "DANA\t"};
        e.title = QStringLiteral("  ACME SYNC ");
        e.notes = QStringLiteral("\n Agenda \n");
        QTest::newRow("order, case and outer blanks") << e << QStringList{"T1", "M1"} << true;
        e = base;
        // The start moves from 9:10:00 to 9:10:30 and stays within the same minute, so the
        // signature does not change. The 60 s in the next row reach 9:11 and do change it.
        e.start = base.start.addSecs(30);
        e.end = base.end.addSecs(30);
        QTest::newRow("seconds within the minute") << e << related << true;
        e = base;
        e.start = base.start.addSecs(60);
        QTest::newRow("start a minute later") << e << related << false;
        e = base;
        e.attendees << "Cy";
        QTest::newRow("another attendee") << e << related << false;
        e = base;
        // Notes lose only their outer blanks. Their case counts, unlike that of the title and the
        // attendees.
        e.notes = QStringLiteral("agenda");
        QTest::newRow("notes keep their case") << e << related << false;
        QTest::newRow("another related task") << base << QStringList{"M1", "T2"} << false;
    }
    void signature() {
        QFETCH(UpcomingMeeting, changed);
        QFETCH(QStringList, related);
        QFETCH(bool, same);
        UpcomingMeeting base = upcoming("a", "Acme sync", 600);
        base.attendees = {"Dana", "Omar"};
        base.notes = QStringLiteral("Agenda");
        const QString before = TalkingPoints::signature(base, {"M1", "T1"});
        QCOMPARE(TalkingPoints::signature(changed, related) == before, same);
        // At most 16 hex digits hold a 64-bit value. The first check shows that this result
        // carries no padding zero in front.
        QVERIFY(!before.startsWith(QLatin1Char('0')) && before.size() <= 16);
    }

    void isStale_data() {
        QTest::addColumn<MeetingBriefing>("briefing");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<bool>("stale");
        // Written 240 s ago is just old enough for a refresh; the row with 239 s below is not.
        // This keeps quick successive edits from causing a rewrite each time.
        QTest::newRow("changed") << written("a", 900, 240) << "new" << true;
        QTest::newRow("unchanged") << written("a", 900, 600) << "old" << false;
        MeetingBriefing unsigned_ = written("a", 900, 600);
        // With nothing to compare against, a change can't be shown, so such a briefing is left as
        // it is.
        unsigned_.signature.reset();
        QTest::newRow("no stored signature") << unsigned_ << "new" << false;
        // More than 300 s must remain before the start: 300 is too late and 301 is still in time.
        QTest::newRow("starts in exactly 300 s") << written("a", 300, 600) << "new" << false;
        QTest::newRow("starts in 301 s") << written("a", 301, 600) << "new" << true;
        // Two refreshes are the most a briefing gets, however often the meeting changes after
        // that.
        QTest::newRow("two refreshes done") << written("a", 900, 600, 2) << "new" << false;
        QTest::newRow("one refresh done") << written("a", 900, 600, 1) << "new" << true;
        QTest::newRow("written 239 s ago") << written("a", 900, 239) << "new" << false;
        MeetingBriefing fresh = written("a", 900, 600);
        fresh.talkingPointsAt.reset();
        // Without a writing time the creation time is used instead. 100 s is below the minimum of
        // 240 s, so the briefing is not stale although the signature differs.
        fresh.createdAt = now.addSecs(-100);
        QTest::newRow("no write time: created 100 s ago") << fresh << "new" << false;
    }
    void isStale() {
        QFETCH(MeetingBriefing, briefing);
        QFETCH(QString, signature);
        QFETCH(bool, stale);
        QCOMPARE(TalkingPoints::isStale(briefing, signature, now), stale);
    }

    void dueRefresh() {
        // Listed out of order on purpose: the events start in 1,900, 1,200, 600 and 400 s, and the
        // search must go by start time, not by position.
        const std::vector<UpcomingMeeting> events{upcoming("far", "Far", 1'900), upcoming("late", "Late", 1'200),
                                                  upcoming("soon", "Soon", 600), upcoming("bare", "Bare", 400)};
        // "soon" has two briefings: the later one in the list (unchanged) decides.
        MeetingBriefing soonLatest = written("soon", 600, 600);
        // Equal to what `signatureOf` returns for "soon". If the earlier briefing with "old" were
        // used instead, "soon" would be returned and the test would fail.
        soonLatest.signature = QStringLiteral("current");
        const std::vector<MeetingBriefing> briefings{written("far", 1'900, 600), written("soon", 600, 600), soonLatest,
                                                     written("late", 1'200, 600)};
        QStringList asked;
        // Records each event it is asked about, so the test sees the order of the search as well
        // as which events are ruled out before a signature is computed.
        const auto signatureOf = [&](const UpcomingMeeting &e) {
            asked << e.id;
            return e.id == QStringLiteral("soon") ? QStringLiteral("current") : QStringLiteral("changed");
        };
        // "soon" is examined first and found unchanged, so the search goes on. "late" has 1,200 s
        // left, was written 600 s ago and its signature went from "old" to "changed", so it meets
        // every condition.
        const std::optional<UpcomingMeeting> got = TalkingPoints::dueRefresh(events, briefings, signatureOf, now);
        QVERIFY(got);
        QCOMPARE(got->id, QStringLiteral("late"));
        QCOMPARE(asked, (QStringList{"soon", "late"})); // earliest first; "bare" has no briefing, "far" is too far
        QVERIFY(!TalkingPoints::dueRefresh({}, briefings, signatureOf, now));
    }

    void smallDecisions() {
        // Start and end are the same, so there is no usable length and 30 minutes is assumed.
        UpcomingMeeting e = upcoming("a", "A", 600, 0);
        QCOMPARE(TalkingPoints::minutes(e), qint64(30));
        // The length is rounded to whole minutes before it is judged: 264 s gives 4, which is too
        // short and becomes 30, while 270 s rounds up to 5 and is kept. An end before the start
        // also gives 30.
        e.end = e.start.addSecs(264); // 4.4 min
        QCOMPARE(TalkingPoints::minutes(e), qint64(30));
        e.end = e.start.addSecs(270); // 4.5 min
        QCOMPARE(TalkingPoints::minutes(e), qint64(5));
        e.end = e.start.addSecs(-3'600);
        QCOMPARE(TalkingPoints::minutes(e), qint64(30));

        // Notes made only of blanks count as none. With no attendees and no link either, nothing
        // is left to prepare from.
        e.notes = QStringLiteral(" \n\t");
        QVERIFY(!TalkingPoints::worthDeepPrep(e));
        e.joinURL = QStringLiteral("https://meet.test/x");
        QVERIFY(TalkingPoints::worthDeepPrep(e));
        // Cleared again so that the next check shows that an attendee alone is enough, just as the
        // link alone was.
        e.joinURL.reset();
        e.attendees = {"Dana"};
        QVERIFY(TalkingPoints::worthDeepPrep(e));

        // The second argument is an explicit choice and goes before the calendar: `false` wins
        // even when the user organizes the meeting. Only without a choice does `organizedByMe`
        // decide.
        QVERIFY(!TalkingPoints::isPresenting(e, std::nullopt));
        e.organizedByMe = true;
        QVERIFY(TalkingPoints::isPresenting(e, std::nullopt));
        QVERIFY(!TalkingPoints::isPresenting(e, false));
    }

    void contextBlock() {
        MeetingRecord kickoff = test::meeting(JSON::newUUID());
        kickoff.title = QStringLiteral("Acme kickoff");
        // Seven key points, one more than the block shows, so "k7" must be missing from the
        // result.
        kickoff.summary = MeetingSummary{QStringLiteral("Agreed a pilot."),
                                         {"k1", "k2", "k3", "k4", "k5", "k6", "k7"}, {"Ann: pricing"}, {}, {}};
        WorkItem t;
        t.title = QStringLiteral("Send pricing");
        t.due = QStringLiteral("Friday");
        const QString got = TalkingPoints::context({kickoff, test::meeting(JSON::newUUID())}, {t}, {"SSO"},
                                                   QStringLiteral("Jira ACME-7"), {PersonNote("d", "Dana", "VP Sales", now)},
                                                   UserProfile(), QStringLiteral("SSO first"));
        compareLines(got, expectedContext());
        // No input gives an empty string without any headings. `prompt` turns such an empty block
        // into "(nothing yet)".
        QCOMPARE(TalkingPoints::context({}, {}, {}, {}, {}, UserProfile(), {}), QString());
    }

    void prompt() {
        UpcomingMeeting e = upcoming("a", "Acme QBR", 600, 45);
        // One attendee has a name with an address and the other only an address. The prompt shows
        // "Dana Reyes" and "Omar", with no address in either case.
        e.attendees = {QStringLiteral("Dana Reyes (dana@acme.test)"), QStringLiteral("omar@acme.test")};
        e.notes = QStringLiteral(" Review Q4 ");
        UserProfile ann;
        ann.name = QStringLiteral("Ann");
        // The last two arguments say whether the user runs the meeting and whether sources may be
        // searched. Here the user only attends, and the two named sources appear in step 2 of the
        // gathering instructions.
        const QString got = TalkingPoints::prompt(e, QString(), {"Jira", "Notion"}, ann, false, true);
        // The time may contain a narrow no-break space (U+202F) before AM, depending on the locale
        // data, so it is made a plain space first.
        compareLines(QString(got).replace(QChar(0x202F), QLatin1Char(' ')), expectedPrompt());
    }

    void promptVariants() {
        UpcomingMeeting e = upcoming("a", "Solo", 600, 30);
        const QString offline = TalkingPoints::prompt(e, QStringLiteral("KNOWN"), {}, UserProfile(), true, false);
        QVERIFY(offline.startsWith("Write the user's talking points for an upcoming meeting"));
        QVERIFY(offline.contains("the user runs this meeting (organizes or presents it), so write it as their script"));
        // With searching off, the gathering steps give way to one sentence that limits the writer
        // to the given knowledge. Attendees and agenda are empty, so their labels are missing and
        // the WHEN line is followed by blank lines only.
        QVERIFY(offline.contains(" minutes\n\n\n\nUse only what's below.\n\nWHAT DODUVADIV ALREADY KNOWS:\nKNOWN\n\n"));
        QVERIFY(offline.contains("adding up to about 30 minutes."));
        // Searching is allowed but no source is named, so the prompt asks for every connected work
        // tool instead of printing an empty list.
        QVERIFY(TalkingPoints::prompt(e, {}, {}, UserProfile(), true, true)
                    .contains("that could hold something on this meeting: every connected work tool you have. Look"));
    }

    void slidesPrompt() {
        // Of 9,001 characters the first 9,000 are passed on, with no mark at the cut. The meeting
        // title appears twice, in the opening sentence and as the deck's first line.
        QCOMPARE(TalkingPoints::slidesPrompt(QStringLiteral("QBR"), QString(9'001, QLatin1Char('x')), UserProfile()),
                 QStringLiteral("Turn the talking points below into a short slide deck the presenter presents in the "
                                "meeting \"QBR\". Use ONLY facts in the talking points; nothing invented.\n\nTALKING "
                                "POINTS:\n") +
                     QString(9'000, QLatin1Char('x')) +
                     QStringLiteral("\n\nFormat, in Markdown:\n"
                                    "- Start with a single \"# QBR\" line, then the first slide.\n"
                                    "- 5 to 8 slides separated by a line containing only ---.\n"
                                    "- Each slide: a ## heading and 2–5 short bullets (at most 12 words each). Keep "
                                    "ticket keys, numbers and dates.\n"
                                    "- Follow the talking points' order: why we're here, the evidence and plan, "
                                    "decisions needed (with owners), timeline and success measures, next steps.\n"
                                    "- Leave out the prep notes (objections, loose ends) and the time budgets: those "
                                    "are for the presenter, not the room.\n"
                                    "- Drop the source brackets from the bullets; add one last slide \"## Sources\" "
                                    "listing the sources cited.\n"
                                    "Reply with the deck only."));
    }

    void clean_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        // Three things go: the repeated meeting title, the introductory line ending in a colon,
        // and the bullet that says only "n/a". The leading blank line goes with them.
        QTest::newRow("title in bold, preamble line") << "\n**Acme QBR**\nHere are your talking points:\n## 1. Why\n- n/a"
                                                      << "## 1. Why";
        QTest::newRow("title as a heading, talking points heading")
            << "# Acme QBR\n## Talking points for Ann\n**Attendees:** Dana" << "**Attendees:** Dana";
        // A short opening line that ends in a colon looks like a preamble, but this one belongs to
        // the document and has to stay.
        QTest::newRow("attendees line ending in a colon stays") << "**Attendees:**\n- Dana" << "**Attendees:**\n- Dana";
        // With the colon this is 81 characters, too long to be taken for a preamble, so a real
        // sentence that ends in a colon is not lost.
        const QString longColon = QString(80, QLatin1Char('w')) + QLatin1Char(':');
        QTest::newRow("80 characters ending in a colon stay") << longColon + "\nx" << longColon + "\nx";
    }
    void clean() {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QCOMPARE(TalkingPoints::clean(reply, QStringLiteral("Acme QBR")), expected);
    }

    void isUsable() {
        // The line break counts towards the length: 198 + 1 = 199 is too short, and 199 + 1 = 200
        // is enough. Length alone does not do, since 500 characters without any line break are
        // refused as well.
        QVERIFY(!TalkingPoints::isUsable(QString(198, QLatin1Char('x')) + QLatin1Char('\n')));
        QVERIFY(TalkingPoints::isUsable(QString(199, QLatin1Char('x')) + QLatin1Char('\n')));
        QVERIFY(!TalkingPoints::isUsable(QString(500, QLatin1Char('x'))));
    }

    void citedSources() {
        // Sources come in the order of their first mention, each one once, and only the name
        // before the ticket key or the dot is kept. Text without citations gives an empty list.
        QCOMPARE(TalkingPoints::citedSources(citingText()),
                 (QStringList{"Jira", "Notion", "Slack", "Doduvadiv", "Granola"}));
        QCOMPARE(TalkingPoints::citedSources(QString()), QStringList());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTalkingPoints)
} // namespace tst_talkingpoints

#include "tst_talkingpoints.moc"
