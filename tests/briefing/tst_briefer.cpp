// Meeting briefings: which meeting is due, which briefings to announce, the
// prompt, the clean-up of the reply, its sections, and the list file.
#include "support/TestMain.h"
#include "briefing/Briefer.h"

#include "base/JSON.h"
#include "records/JSONListStore.h"
#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>

using namespace doduvadiv;

namespace {
// A fixed clock, so that offsets in seconds land on the same side of each limit in every run. It
// is also the creation time of each sample briefing, which lets two built with the same arguments
// compare equal.
const QDateTime now(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);

// The start is given in seconds from now: 0 is a meeting starting this moment, a negative number
// one already under way. Each lasts half an hour.
UpcomingMeeting upcoming(const QString &id, const QString &title, qint64 startsIn) {
    UpcomingMeeting e;
    e.id = id;
    e.title = title;
    e.start = now.addSecs(startsIn);
    e.end = e.start.addSecs(1'800);
    return e;
}

MeetingBriefing briefing(const QString &id, const QString &title, qint64 startsIn, bool notified = false) {
    return MeetingBriefing(id, title, now.addSecs(startsIn), {}, QStringLiteral("text"), now, notified);
}

// Compares line by line so that a failure shows the one line that differs instead of two long
// prompts. value() gives an empty string past the end of the shorter text, so the loop can run to
// the longer one. QFAIL leaves only this function, so a caller should have nothing after it that
// relies on the match.
void compareLines(const QString &actual, const QString &expected) {
    const QStringList a = actual.split(QLatin1Char('\n')), b = expected.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            QFAIL(qPrintable(QStringLiteral("line %1:\n got: %2\nwant: %3").arg(i + 1).arg(a.value(i), b.value(i))));
}

// Kept outside the test class: moc skips classes whose bodies hold such texts.
QString sampleBriefing() {
    // A reply with the habits sections() has to cope with: a title line, text before the first
    // heading, items both beside a heading and in bullets, sources in brackets at the end of a
    // line, a colon too late to mark a heading, and a last section of nothing but placeholders.
    // sectionsAndNotification spells out the result, so a change here needs one there.
    return QStringLiteral("**Briefing**\n\n"
                          "Quick context before we start.\n"
                          "**Who:** Dana Reyes (VP Sales) [Salesforce]\n"
                          "- Omar, her analyst\n"
                          "- 42 Legal reviewers\n"
                          "**Last time:** Agreed on a pilot [Doduvadiv · Kickoff, Dec 2]\n"
                          "**You owe:** the pricing sheet\n"
                          "**Might come up:** SSO, audit logs, and, SCIM, data residency, uptime, EU region.\n"
                          "The whole point of this line is that its colon: comes late\n"
                          "**Be ready for:**\n"
                          "- (none)\n"
                          "- n/a\n"
                          "- \n");
}

// This is well-formed JSON, but the record lacks required keys such as "start" and "text". The
// list therefore fails when its record is decoded, not when the file is parsed.
QByteArray damagedList() { return QByteArrayLiteral("[{\"id\":\"a\",\"title\":\"t\"}]"); }

QString expectedPrompt() {
    // The full text for the input built in prompt(), compared line for line. A change of wording
    // in Briefer::prompt has to be made here as well.
    return QStringLiteral(
        "Write Ann a briefing to read in the two minutes before this meeting. Use only what's below.\n\n"
        "MEETING: Acme renewal at 9:30 AM\n"
        "WHAT ANN TOLD DODUVADIV ABOUT THIS MEETING (emails, job descriptions, notes; the most reliable source, build "
        "the briefing around it):\nThey want SSO.\n"
        "ATTENDEES: Dana Reyes, Omar\n"
        "ABOUT Dana Reyes: VP Sales\n"
        "PAST MEETING \"Acme kickoff\" (Dec 1, 2026): Agreed a pilot. Action items: Ann: send pricing; Dana: legal\n"
        "PAST MEETING \"Weekly sync\" (Dec 1, 2026)\n"
        "ANN'S OPEN TASKS: Send pricing (due Friday); Book demo\n"
        "TERMS FROM PAST MEETINGS: SSO, SCIM\n"
        "PREPARED CONTEXT:\nJira ACME-7 open\n\n"
        "Use only past meetings, tasks, terms and memory notes that are clearly about this meeting's company, people "
        "or subject. Leave everything else out, even if it is in the records below: never fill a prep or briefing "
        "with unrelated work topics. If nothing in the records matches, say so in one short line and work from what "
        "the user told you.\n\n"
        "Markdown, at most 180 words, no preamble and no title line. Use these sections and leave out any you have\n"
        "nothing for entirely (never write \"(none)\" or an empty bullet):\n"
        "**Who:** one line per person with their role, if known.\n"
        "**Last time:** what was decided or left open.\n"
        "**You owe:** Ann's open tasks for these people.\n"
        "**Might come up:** terms or topics, each with a few words of meaning.\n"
        "**Be ready for:** one or two questions Ann is likely to be asked.\n"
        "Name sources in brackets, like [Jira PLAT-412]. Nothing invented.");
}
} // namespace

// Only listFile uses env, for the folder its file lies in.
class TestBriefer : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    // The prompt holds a clock time and dates in words ("9:30 AM", "Dec 1, 2026"), which follow
    // the zone and locale of the machine. Qt Test runs this before the first test, so both are
    // settled by the time a date is formatted.
    void initTestCase() {
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void due_data() {
        QTest::addColumn<std::vector<UpcomingMeeting>>("events");
        QTest::addColumn<std::vector<MeetingBriefing>>("briefings");
        QTest::addColumn<QString>("expected"); // id, or empty for none
        QTest::newRow("no events") << std::vector<UpcomingMeeting>{} << std::vector<MeetingBriefing>{} << QString();
        // A start equal to now already counts as started, so an offset of 0 is not due.
        QTest::newRow("already started") << std::vector{upcoming("a", "A", 0), upcoming("b", "B", -60)}
                                         << std::vector<MeetingBriefing>{} << QString();
        // The limit of 30 minutes is inclusive: 1,800 seconds ahead is due, and one second more in
        // the next row is not.
        QTest::newRow("exactly 1,800 s ahead") << std::vector{upcoming("a", "A", 1'800)} << std::vector<MeetingBriefing>{}
                                               << "a";
        QTest::newRow("1,801 s ahead") << std::vector{upcoming("a", "A", 1'801)} << std::vector<MeetingBriefing>{}
                                       << QString();
        // The later meeting is listed first, so taking the first one within the limit would give
        // the wrong answer.
        QTest::newRow("earliest wins") << std::vector{upcoming("late", "L", 900), upcoming("soon", "S", 300)}
                                       << std::vector<MeetingBriefing>{} << "soon";
        QTest::newRow("same start: first listed") << std::vector{upcoming("a", "A", 600), upcoming("b", "B", 600)}
                                                  << std::vector<MeetingBriefing>{} << "a";
        // The id alone marks "a" as briefed, although title and start differ (600 against 5,000
        // seconds). The search then moves on to "b" instead of ending with none.
        QTest::newRow("briefed under its id") << std::vector{upcoming("a", "A", 600), upcoming("b", "B", 900)}
                                              << std::vector{briefing("a", "other", 5'000)} << "b";
        // A meeting can come back under a new id. It counts as briefed when the titles agree apart
        // from case and outer white space and the starts are less than a minute apart: 659 - 600 =
        // 59 here. At 60 seconds, in the next row, it is a meeting of its own.
        QTest::newRow("new id, same title, 59 s apart")
            << std::vector{upcoming("new", "Acme sync", 600)} << std::vector{briefing("old", "  acme SYNC\t", 659)}
            << QString();
        QTest::newRow("new id, same title, 60 s apart")
            << std::vector{upcoming("new", "Acme sync", 600)} << std::vector{briefing("old", "Acme sync", 660)} << "new";
    }
    void due() {
        QFETCH(std::vector<UpcomingMeeting>, events);
        QFETCH(std::vector<MeetingBriefing>, briefings);
        QFETCH(QString, expected);
        const std::optional<UpcomingMeeting> got = Briefer::due(events, briefings, now);
        // An empty string stands for no meeting, so the sample meetings need ids that are not
        // empty.
        QCOMPARE(got ? got->id : QString(), expected);
    }

    void toNotify() {
        // The ids repeat the offsets to make a failure readable. Both limits are tried on each
        // side: 300 seconds ahead is announced and 301 is not, 59 seconds after the start still is
        // and 60 is not. "done" lies well within them and is left out because it was announced
        // before.
        const std::vector<MeetingBriefing> all{briefing("300", "a", 300),       briefing("301", "b", 301),
                                               briefing("-59", "c", -59),       briefing("-60", "d", -60),
                                               briefing("done", "e", 60, true), briefing("10", "f", 10)};
        QStringList ids;
        for (const MeetingBriefing &b : Briefer::toNotify(all, now))
            ids << b.id;
        // The order is that of the input, not of the start times, or "-59" would come first.
        QCOMPARE(ids, (QStringList{"300", "-59", "10"}));
    }

    void clean_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        // The blank lines before the heading must go first, or the heading would not be recognised
        // as the opening line.
        QTest::newRow("blank lines and a short heading") << "\n  \n**Briefing: Acme**\nWho: Dana" << "Who: Dana";
        QTest::newRow("a long first line starting with the word stays")
            << "Briefing notes for the renewal call\nWho: Dana" << "Briefing notes for the renewal call\nWho: Dana";
        // A line is judged by what is left without its bullet, stars, brackets, full stop and
        // case, so "• (None)", "**-**" and "none." all go. Real items such as "- Omar" keep their
        // bullet.
        QTest::newRow("placeholders and empty bullets")
            << "Who: Dana\n- n/a\n• (None)\n**-**\n•\n-   nothing found  \nnone.\n- Omar" << "Who: Dana\n- Omar";
        // White space goes only from the very start of the reply. The two spaces after "Dana" and
        // the tab on the second line stay.
        QTest::newRow("lines kept unchanged") << "  Who: Dana  \n\tMight come up: SSO" << "Who: Dana  \n\tMight come up: SSO";
        QTest::newRow("empty reply") << QString() << QString();
    }
    void clean() {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QCOMPARE(Briefer::clean(reply), expected);
    }

    void sectionsAndNotification() {
        MeetingBriefing b = briefing("a", "Acme", 600);
        b.text = sampleBriefing();
        const std::vector<MeetingBriefing::Section> sections = b.sections();
        // Text before the first heading goes into a section without a name, and the title line
        // "**Briefing**" into none. What follows a heading's colon becomes the first item, ahead
        // of the bullets. Sources in brackets at the end are cut off, while "(VP Sales)" stays.
        // "Be ready for" has only placeholders, so the section itself is missing.
        const std::vector<MeetingBriefing::Section> expected{
            {QString(), {"Quick context before we start."}},
            {"Who", {"Dana Reyes (VP Sales)", "Omar, her analyst", "42 Legal reviewers"}},
            {"Last time", {"Agreed on a pilot"}},
            {"You owe", {"the pricing sheet"}},
            {"Might come up", {"SSO, audit logs, and, SCIM, data residency, uptime, EU region.",
                               "The whole point of this line is that its colon: comes late"}},
        };
        // The sizes are compared first because the loop indexes sections by the length of
        // expected; a failed QCOMPARE returns before it could read past the end.
        QCOMPARE(sections.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(sections[i], expected[i]);
        QCOMPARE(b.preview(), QStringLiteral("Quick context before we start."));

        const MeetingBriefing::NotificationParts parts = b.notificationParts();
        // Names are the first words of the people in "Who": "Dana Reyes (VP Sales)" gives Dana and
        // "Omar, her analyst" gives Omar. "42 Legal reviewers" gives none. Further down, the
        // topics are split at commas and the stray "and" is skipped, so it does not use up one of
        // the four places.
        QCOMPARE(parts.names, (QStringList{"Dana", "Omar"}));
        QCOMPARE(parts.owe, std::optional<QString>("the pricing sheet"));
        QCOMPARE(parts.lastTime, std::optional<QString>("Agreed on a pilot"));
        // No "Be ready for" items survive, so the topics stand in: four, then the ellipsis.
        QCOMPARE(parts.ready, std::optional<QString>("SSO, audit logs, SCIM, data residency…"));
    }

    void readyFallbacks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("ready");
        QTest::addColumn<QStringList>("names");
        // The order of preference is fixed, not that of the text: "Be ready for" wins although the
        // questions stand above it.
        QTest::newRow("be ready first") << "Likely questions: pricing\nBe ready for: the SLA" << std::optional<QString>("the SLA")
                                        << QStringList();
        // The singular heading works like the plural one in the row above, and a question is
        // preferred to the topics.
        QTest::newRow("likely question next") << "Might come up: a, b\nLikely question: pricing"
                                              << std::optional<QString>("pricing") << QStringList();
        // The topics of both lines are counted together. Four fit exactly, so no ellipsis follows.
        QTest::newRow("exactly four topics") << "Might come up: SSO, SCIM\n- audit, uptime"
                                             << std::optional<QString>("SSO, SCIM, audit, uptime") << QStringList();
        // A name ends at a dash, colon or bracket as well as at a comma. "–dash" has nothing
        // before its dash and gives no name, and Di is left out once there are three. "Who" offers
        // nothing to be ready for, so that part stays unset.
        QTest::newRow("none") << "Who: Ann — host\n- Bo: dev\n- –dash\n- Cy (PM)\n- Di" << std::optional<QString>()
                              << QStringList{"Ann", "Bo", "Cy"};
        QTest::newRow("empty") << QString() << std::optional<QString>() << QStringList();
    }
    void readyFallbacks() {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, ready);
        QFETCH(QStringList, names);
        MeetingBriefing b = briefing("a", "Acme", 600);
        b.text = text;
        QCOMPARE(b.notificationParts().ready, ready);
        QCOMPARE(b.notificationParts().names, names);
    }

    void prompt() {
        UpcomingMeeting e = upcoming("a", "Acme renewal", 1'800);
        // One attendee has a name with the address in brackets, the other just an address. The
        // prompt must show neither address: the first becomes "Dana Reyes", the second "Omar",
        // made from the part before the @.
        e.attendees = {QStringLiteral("Dana Reyes (dana@acme.test)"), QStringLiteral("omar@acme.test")};
        MeetingRecord kickoff = test::meeting(JSON::newUUID());
        kickoff.title = QStringLiteral("Acme kickoff");
        kickoff.summary = MeetingSummary{QStringLiteral("Agreed a pilot."), {}, {"Ann: send pricing", "Dana: legal"}, {}, {}};
        WorkItem pricing, demo;
        pricing.title = QStringLiteral("Send pricing");
        pricing.due = QStringLiteral("Friday");
        demo.title = QStringLiteral("Book demo");
        UserProfile ann;
        ann.name = QStringLiteral("Ann");
        // The second meeting is expected with title and date alone, the first with its summary and
        // its action items joined by semicolons. The false turns the search tools off, which gives
        // the opening "Use only what's below."
        const QString p = Briefer::prompt(e, {kickoff, test::meeting(JSON::newUUID())}, {pricing, demo}, {"SSO", "SCIM"},
                                          QStringLiteral("Jira ACME-7 open"),
                                          {PersonNote("dana", "Dana Reyes", "VP Sales", now)}, ann, false,
                                          QStringLiteral("They want SSO."));
        // Some locale data puts a narrow no-break space (U+202F) before AM and PM. Turning it into
        // a plain space lets one expected text serve with either.
        compareLines(QString(p).replace(QChar(0x202F), QLatin1Char(' ')), expectedPrompt());
    }

    void promptWithoutName() {
        WorkItem t;
        t.title = QStringLiteral("Send pricing");
        // An empty profile has no name, so "the user" takes its place, in capitals within the
        // headings. The true allows the search tools and changes the second sentence of the
        // prompt.
        const QString p = Briefer::prompt(upcoming("a", "Sync", 600), {}, {t}, {}, {}, {}, UserProfile(), true,
                                          QStringLiteral("told"));
        // The text compared ends just before the time, so this check does not depend on how the
        // time is written.
        QVERIFY(p.startsWith("Write the user a briefing to read in the two minutes before this meeting. Use what's "
                             "below first; you may search the connected work tools (read-only, at most 3 searches) "
                             "only for something important that's missing.\n\nMEETING: Sync at "));
        QVERIFY(p.contains("\nWHAT THE USER TOLD DODUVADIV ABOUT THIS MEETING"));
        // A task without a due date is listed by its title alone, with no "(due ...)" after it.
        QVERIFY(p.contains("\nTHE USER'S OPEN TASKS: Send pricing\n"));
        QVERIFY(p.contains("**Be ready for:** one or two questions the user is likely to be asked."));
        QVERIFY(!p.contains("ATTENDEES") && !p.contains("PAST MEETING") && !p.contains("TERMS FROM"));
        // Without anything told, that section goes too. The search is case-sensitive, so it finds
        // the heading's "TOLD" but not "what the user told you" in the instructions.
        QVERIFY(!Briefer::prompt(upcoming("a", "Sync", 600), {}, {}, {}, {}, {}, UserProfile(), false, {}).contains("TOLD"));
    }

    void refinePrompt() {
        QCOMPARE(MeetingBriefing::refinePrompt(QStringLiteral("Who: Dana"), QStringLiteral("Acme")),
                 QStringLiteral("Below is a briefing for the meeting \"Acme\", written from past meetings and tasks "
                                "only. Search the user's connected work tools for the one or two most important things "
                                "it's missing (open tickets, recent decisions, what the attendees have been working "
                                "on). Then reply with the full briefing, improved, in the same format and length (at "
                                "most 180 words, same sections). Keep everything that's right. Name new sources in "
                                "brackets. Nothing invented. If the search adds nothing, reply with the briefing "
                                "unchanged.\n\nBRIEFING:\nWho: Dana"));
    }

    void json() {
        MeetingBriefing plain = briefing("evt-1", "Acme", 600);
        plain.attendees = {QStringLiteral("Dana")};
        const QJsonObject o = plain.toJson();
        // Fields that are not set, such as quiz or deckID, are left out instead of written as
        // null. QJsonObject returns its keys sorted, hence the alphabetical list.
        QCOMPARE(QStringList(o.keys()),
                 (QStringList{"attendees", "createdAt", "id", "notified", "start", "text", "title"}));
        QCOMPARE(MeetingBriefing::fromJson(o), plain);

        // Now with the optional fields filled, so that a field forgotten in either direction makes
        // the round trip unequal.
        MeetingBriefing full = plain;
        full.quiz = std::vector{Quiz::Question(Quiz::Kind::Explain, "prep:evt-1:0", "Pilot", "Two weeks", {}, 0,
                                               QStringLiteral("How long is the pilot?"))};
        full.talkingPoints = QStringLiteral("## 1. Why");
        full.talkingPointsAt = now;
        full.sources = QStringList{QStringLiteral("Jira")};
        full.signature = QStringLiteral("af63bd4c8601b7df");
        full.refreshes = 1;
        full.deckID = JSON::newUUID();
        QCOMPARE(MeetingBriefing::fromJson(full.toJson()), full);
        QCOMPARE(full.toJson().value("quiz").toArray().at(0).toObject(), full.quiz->front().toJson());

        for (const char *key : {"id", "title", "start", "attendees", "text", "createdAt", "notified"}) {
            // A fresh copy each time, so exactly one required key is missing and the error can be
            // put down to it.
            QJsonObject broken = o;
            broken.remove(QLatin1String(key));
            QVERIFY_THROWS_EXCEPTION(DecodeError, MeetingBriefing::fromJson(broken));
        }
        // The quiz may be absent, but one that is present and incomplete fails the whole briefing;
        // it is not dropped quietly.
        QJsonObject badQuiz = full.toJson();
        badQuiz.insert("quiz", QJsonArray{QJsonObject{{"kind", "choice"}}});
        QVERIFY_THROWS_EXCEPTION(DecodeError, MeetingBriefing::fromJson(badQuiz));
        // A key the reader does not know is ignored, so a file with additional fields still loads.
        QJsonObject extra = o;
        extra.insert("later", 1);
        QCOMPARE(MeetingBriefing::fromJson(extra), plain);
    }

    // "briefings.json" through the list store: a damaged file loads as empty
    // and is kept aside, not overwritten, by the next save.
    void listFile() {
        const QString path = env.path(QStringLiteral("briefings.json"));
        env.writeFile(QStringLiteral("briefings.json"), damagedList());
        JSONListStore<MeetingBriefing> store = JSONListStore<MeetingBriefing>::onFile(path);
        // The load has to come before the save: it is the step that meets the damaged record.
        QVERIFY(store.load().empty());
        QVERIFY(store.save({briefing("a", "Acme", 600)}));
        // The equality covers the creation time too, which holds because both briefings take it
        // from the fixed now.
        QCOMPARE(store.load(), (std::vector{briefing("a", "Acme", 600)}));
        // Exactly one copy is expected, so the later save and load must not set aside another.
        QCOMPARE(QDir(env.root()).entryList({"briefings.json.unreadable-*"}).size(), 1);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestBriefer)
#include "tst_briefer.moc"
