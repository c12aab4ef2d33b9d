// The meetings grid's and the meeting page's rules as pure functions: search,
// suggestions, card colours, chips and excerpt, tabs and the opening tab,
// hint groups, the transcript filter and speaker column, the header's
// people, the speaking card's texts and task status titles.
#include "support/TestMain.h"

#include "model/meetings/MeetingRules.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cmath>
#include <limits>

using namespace doduvadiv;

namespace tst_meetingrules {

using namespace doduvadiv::MeetingRules;

// The time defaults to 0, which suits the tests that look only at terms or ratings.
Hint hint(const QString &id, const QString &term, qint64 unfamiliarity, double time = 0) {
    Hint h;
    h.id = id;
    h.term = term;
    h.unfamiliarity = unfamiliarity;
    h.time = time;
    return h;
}

// The title doubles as the id, so a test can pick out a meeting by the name it gave it. Two
// meetings with one title would share an id.
MeetingRecord meeting(const QString &title) {
    MeetingRecord m;
    m.id = title;
    m.title = title;
    m.app = QStringLiteral("zoom");
    m.startedAt = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    return m;
}

class TestMeetingRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests. Code that asks for the default locale, as the last check
    // of speakingTexts does, then gets the same number format on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The rows with line breaks make sure that title, terms and recap are searched one by one.
    // Were they joined into one text with line breaks, a search could match across a border that
    // no reader sees.
    void searchLooksAtTitleTermsAndRecapOnly_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty keeps all") << "" << QStringList{"Pricing review", "Standup", "Retro", "Two\nlines"};
        QTest::newRow("title, any case") << "PRICING" << QStringList{"Pricing review"};
        QTest::newRow("hint term") << "kubernetes" << QStringList{"Standup"};
        QTest::newRow("recap text") << "budget" << QStringList{"Retro"};
        QTest::newRow("transcript alone finds nothing") << "secretword" << QStringList{};
        QTest::newRow("attendees are not searched") << "ann@" << QStringList{};
        // The search is not trimmed. "Pricing review" has a blank in its title and "Retro" has one
        // in its recap, while "Standup" and its term have none.
        QTest::newRow("blanks are searched as typed") << " " << QStringList{"Pricing review", "Retro"};
        QTest::newRow("key points are not searched") << "keypoint" << QStringList{};
        QTest::newRow("a title and a term are not one text") << "standup\nkubernetes" << QStringList{};
        QTest::newRow("a line break inside a title") << "two\nlines" << QStringList{"Two\nlines"};
        // Joined with a line break, the terms "Kubes" and "Kale" would read "kubes\nkale" and hold
        // this search.
        QTest::newRow("a term's end and the next's start") << "es\nk" << QStringList{};
    }
    void searchLooksAtTitleTermsAndRecapOnly() {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        MeetingRecord a = meeting("Pricing review");
        a.transcript.push_back(MeetingRecord::Line::of(1, "the secretword", std::nullopt, std::nullopt));
        a.attendees = {"ann@example.com"};
        MeetingRecord b = meeting("Standup");
        b.hints = {hint("h1", "Kubernetes", 90)};
        MeetingRecord c = meeting("Retro");
        // The recap text is searched but the second field, the key points, is not, so "budget"
        // finds this meeting and "keypoint" does not.
        c.summary = MeetingSummary{"The Budget is fine", {"keypoint"}, {}, {}, {}};
        MeetingRecord d = meeting("Two\nlines");
        d.hints = {hint("h2", "Kanban", 50), hint("h3", "Kubes", 40), hint("h4", "Kale", 30)};
        QStringList titles;
        for (const MeetingRecord &m : filtered({a, b, c, d}, search))
            titles << m.title;
        QCOMPARE(titles, found);
    }

    void suggestionsCountOnlySpacelessMeetings() {
        MeetingRecord a = meeting("a"), b = meeting("b"), c = meeting("c");
        // With a space set, this meeting is left out although the predicate below accepts all,
        // which leaves two of three.
        c.spaceID = "S";
        const auto all = [](const MeetingRecord &) { return true; };
        QCOMPARE(suggested({a, b, c}, all).size(), size_t(2));
        // The banner needs at least two suggestions; a single one does not show it.
        QVERIFY(showsBanner(2));
        QVERIFY(!showsBanner(1));
        const auto onlyA = [](const MeetingRecord &m) { return m.id == "a"; };
        QCOMPARE(suggested({a, b, c}, onlyA).size(), size_t(1));
        QCOMPARE(pageTitle(std::nullopt), "Meetings");
        QCOMPARE(pageTitle(QString("Acme")), "Meetings \u00B7 Acme");
    }

    void accentAndChipColours_data() {
        QTest::addColumn<QString>("app");
        QTest::addColumn<int>("tint");
        QTest::newRow("Zoom any case") << "ZoOm" << int(Tint::Blue);
        QTest::newRow("teams") << "teams" << int(Tint::Indigo);
        QTest::newRow("granola") << "granola" << int(Tint::Green);
        QTest::newRow("slack") << "Slack" << int(Tint::Purple);
        QTest::newRow("replay") << "replay" << int(Tint::Gray);
        QTest::newRow("webex") << "webex" << int(Tint::Teal);
        // The app's name must match as a whole, apart from case. "zoom2" therefore gets the teal
        // of unknown apps, like "webex", and not Zoom's blue.
        QTest::newRow("part of a name") << "zoom2" << int(Tint::Teal);
    }
    void accentAndChipColours() {
        QFETCH(QString, app);
        QFETCH(int, tint);
        QCOMPARE(int(accent(app)), tint);
        // Checks both sides of each limit: 80 and up is orange, 60 to 79 indigo, and anything
        // lower secondary. Values outside 0 to 100 fall into the outer bands.
        QCOMPARE(chipTint(80), Tint::Orange);
        QCOMPARE(chipTint(79), Tint::Indigo);
        QCOMPARE(chipTint(60), Tint::Indigo);
        QCOMPARE(chipTint(59), Tint::Secondary);
        QCOMPARE(chipTint(-5), Tint::Secondary);
        QCOMPARE(chipTint(1000000000), Tint::Orange);
    }

    void chipsAreTheFiveMostUnfamiliarInStableOrder() {
        std::vector<Hint> hints{hint("1", "a", 50), hint("2", "b", 90), hint("3", "c", 70), hint("4", "d", 90),
                                hint("5", "e", 10), hint("6", "f", 70), hint("7", "g", 95)};
        QStringList terms;
        for (const Hint &h : chipHints(hints))
            terms << h.term;
        // Ratings sort as 95, 90, 90, 70, 70, and equal ones keep their stored order, so "b" stays
        // before "d" and "c" before "f". The 50 and the 10 fall beyond the fifth place.
        QCOMPARE(terms, QStringList({"g", "b", "d", "c", "f"}));
        QVERIFY(chipHints({}).empty());
    }

    // The second argument says that a recap is being written. The order that comes out is: a recap
    // with text, then the writing notice, then the first transcript line, then "No transcript".
    void excerptPicksTheFirstThatHolds() {
        MeetingRecord m = meeting("m");
        QCOMPARE(excerpt(m, false).text, "No transcript");
        QVERIFY(excerpt(m, false).italic);
        m.transcript.push_back(MeetingRecord::Line::of(0, "First words", std::nullopt, std::nullopt));
        QCOMPARE(excerpt(m, false).text, "First words");
        QCOMPARE(excerpt(m, true).text, "Writing recap\u2026");
        m.summary = MeetingSummary{"", {}, {}, {}, {}};
        QCOMPARE(excerpt(m, true).text, "Writing recap\u2026"); // an empty recap is no recap
        m.summary->summary = "Old recap";
        QCOMPARE(excerpt(m, true).text, "Old recap"); // a regeneration keeps the old one shown
        QVERIFY(!excerpt(m, true).italic);
    }

    void lengthAndWords() {
        MeetingRecord m = meeting("m");
        const QDateTime now = m.startedAt.addSecs(65 * 60);
        QCOMPARE(length(m, now), 65.0 * 60); // no end: up to now
        m.endedAt = m.startedAt.addSecs(-100);
        QCOMPARE(length(m, now), 0.0); // an end before the start is no time
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(wordsText(1234, us), "1,234 words");
        QCOMPARE(wordsText(1, us), "1 word");
        QCOMPARE(wordsText(0, us), "0 words");
        // Only the first 12 characters are compared, which covers weekday, month and day but not
        // the time after them.
        QCOMPARE(cardDate(m.startedAt, QLocale(QLocale::English, QLocale::UnitedStates)).left(12), "Mon, Dec 14,");
    }

    // The stored tab name is in lower case, while the names of the offered tabs are capitalised. A
    // stored name that is unknown, or whose tab is not offered, opens Hints.
    void tabsOfferedAndOpening_data() {
        QTest::addColumn<QString>("openTab");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("reviews");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("effective");
        const QStringList plain{"Hints", "Recap", "Transcript"};
        QTest::newRow("nothing stored") << "" << false << false << plain << "Hints";
        QTest::newRow("transcript") << "transcript" << false << false << plain << "Transcript";
        QTest::newRow("capitalised selects nothing") << "Transcript" << false << false << plain << "Hints";
        // The name is known here, but the meeting has no answers and so no such tab, and the
        // choice falls back to Hints.
        QTest::newRow("answers without answers") << "answers" << false << false << plain << "Hints";
        QTest::newRow("answers with answers") << "answers" << true << false << QStringList{"Hints", "Answers", "Recap", "Transcript"} << "Answers";
        QTest::newRow("empty reviews offer coaching") << "coaching" << false << true << QStringList{"Hints", "Recap", "Coaching", "Transcript"} << "Coaching";
        QTest::newRow("a megabyte") << QString(1 << 20, 'r') << false << false << plain << "Hints";
    }
    void tabsOfferedAndOpening() {
        QFETCH(QString, openTab);
        QFETCH(bool, answers);
        QFETCH(bool, reviews);
        QFETCH(QStringList, offered);
        QFETCH(QString, effective);
        MeetingRecord m = meeting("m");
        if (answers) {
            SuggestedAnswer a;
            a.id = "A";
            m.answers = std::vector<SuggestedAnswer>{a};
        }
        // An empty list is not the same as no list: reviews that are present but empty still add
        // the Coaching tab.
        if (reviews)
            m.reviews = std::vector<AnswerReview>{};
        QStringList names;
        for (Tab t : tabs(m))
            names << rawValue(t);
        QCOMPARE(names, offered);
        // Follows the page's own steps: the stored name becomes a tab, which is then held against
        // the tabs this meeting offers.
        QCOMPARE(rawValue(effectiveTab(initialTab(openTab), tabs(m))), effective);
        // tabFrom reads the capitalised names that rawValue writes, the reverse of the stored
        // lower-case form above, so the two spellings can't be swapped.
        QCOMPARE(tabFrom("Recap"), std::optional<Tab>(Tab::Recap));
        QCOMPARE(tabFrom("recap"), std::nullopt);
        QCOMPARE(tabLabel(Tab::Hints, m), "Hints (0)");
    }

    // The groups use the limits 80 and 60. Within a group only the time counts: "a" with 80 comes
    // before "e" with 95, because both are at 30 and "a" was stored first.
    void hintGroupsByRatingThenTime() {
        std::vector<Hint> hints{hint("a", "a", 80, 30), hint("b", "b", 79, 10), hint("c", "c", 60, 10),
                                hint("d", "d", 59, 5),  hint("e", "e", 95, 30), hint("f", "f", 85, 2),
                                hint("n", "n", 90, std::numeric_limits<double>::quiet_NaN())};
        const auto groups = hintGroups(hints);
        QCOMPARE(groups.size(), size_t(3));
        QStringList likely;
        for (const Hint &h : groups[0].hints)
            likely << h.id;
        QCOMPARE(likely, QStringList({"f", "a", "e", "n"})); // equal times keep stored order; NaN last
        QCOMPARE(groups[1].hints.size(), size_t(2));
        QCOMPARE(groupHeading(groups[2]), "Probably known \u00B7 1");
        // Groups without hints are left out, so a lone hint of 10 gives one group and the index no
        // longer tells the rating.
        const auto low = hintGroups({hint("x", "x", 10)});
        QCOMPARE(low.size(), size_t(1));
        QCOMPARE(low[0].rating, Hint::Rating::ProbablyKnown);
    }

    void transcriptFilterAndSpeakers() {
        MeetingRecord m = meeting("m");
        // The third argument is the known speaker and the fourth a guess. The three lines cover a
        // guess alone, both together, and neither.
        m.transcript.push_back(MeetingRecord::Line::of(0, "Hello Budget", std::nullopt, QString("Ann")));
        m.transcript.push_back(MeetingRecord::Line::of(3600, "nothing here", QString("You"), QString("Bob")));
        m.transcript.push_back(MeetingRecord::Line::of(5, "budget again", std::nullopt, std::nullopt));
        // The result holds positions in the transcript, not lines, so a match keeps its place in
        // the full list.
        QCOMPARE(transcriptLines(m.transcript, "budget"), std::vector<int>({0, 2}));
        QCOMPARE(transcriptLines(m.transcript, "ann"), std::vector<int>{}); // guesses are not searched
        QCOMPARE(transcriptLines(m.transcript, ""), std::vector<int>({0, 1, 2}));
        // Each of the three texts contains a blank, so this search keeps them all.
        QCOMPARE(transcriptLines(m.transcript, " "), std::vector<int>({0, 1, 2}));
        QVERIFY(showsSpeaker(m));
        // The question mark and the tooltip tell the reader that the name is a guess.
        QCOMPARE(speaker(m.transcript[0]).text, "Ann?");
        QVERIFY(speaker(m.transcript[0]).tooltip.startsWith("Probably Ann: the call audio"));
        QCOMPARE(speaker(m.transcript[1]).text, "You"); // "You" wins over a guess
        QCOMPARE(speaker(m.transcript[2]).text, "");
        MeetingRecord quiet = meeting("q");
        quiet.transcript.push_back(MeetingRecord::Line::of(0, "x", QString("Someone"), std::nullopt));
        // One line with a known speaker and no guess is not enough to show the speaker column.
        QVERIFY(!showsSpeaker(quiet));
    }

    void peopleLeaveOutGroupsAndTheUser() {
        UserProfile me;
        me.name = "Ada Lovelace";
        const QStringList shown = visibleAttendees({"Ada Lovelace", "team-all@lists.example.com", "Bob <bob@x.com>", "<b>Eve</b>"}, me);
        QVERIFY(!shown.contains("Ada Lovelace"));
        QVERIFY(!shown.contains("team-all@lists.example.com"));
        // A name that looks like markup comes back character for character, neither dropped nor
        // escaped.
        QVERIFY(shown.contains("<b>Eve</b>"));
    }

    // The values stand in the order talk share, words per minute, fillers per minute, longest
    // stretch, questions. The second is a dash in all rows because the test sets no words per
    // minute at first.
    void speakingTexts_data() {
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("fillers");
        QTest::addColumn<double>("stretch");
        QTest::addColumn<qint64>("questions");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("questionLabel");
        // The share rounds, 37.5 to 38%, but the stretch drops its fraction: 75.9 seconds give
        // 1:15, not 1:16.
        QTest::newRow("typical") << 0.375 << 2.26 << 75.9 << qint64(1) << QStringList{"38%", "—", "2.3", "1:15", "1"} << "question asked";
        QTest::newRow("rounding down") << 0.424 << 0.0 << 9.0 << qint64(0) << QStringList{"42%", "—", "0.0", "0:09", "0"} << "questions asked";
        // Minutes are not carried over into hours, so 3600 seconds read 60:00.
        QTest::newRow("whole, no roll-over") << 1.0 << 1.0 << 3600.0 << qint64(2) << QStringList{"100%", "—", "1.0", "60:00", "2"} << "questions asked";
        // NaN and negative input end up as zero in the texts, instead of showing "nan" or a minus
        // sign.
        QTest::newRow("not finite") << std::nan("") << std::nan("") << -5.0 << qint64(3) << QStringList{"0%", "—", "0.0", "0:00", "3"} << "questions asked";
    }
    void speakingTexts() {
        QFETCH(double, share);
        QFETCH(double, fillers);
        QFETCH(double, stretch);
        QFETCH(qint64, questions);
        QFETCH(QStringList, values);
        QFETCH(QString, questionLabel);
        SpeakingStats s;
        s.talkShare = share;
        s.fillersPerMinute = fillers;
        s.longestStretch = stretch;
        s.questionsAsked = questions;
        // The namespace must be written out, because inside this class the bare name means the
        // test method itself.
        const SpeakingTexts t = MeetingRules::speakingTexts(s, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(t.values, values);
        QCOMPARE(t.labels.last(), questionLabel);
        QVERIFY(!t.fillers);
        s.wordsPerMinute = 1500;
        s.topFillers = {"um"};
        const SpeakingTexts u = MeetingRules::speakingTexts(s, QLocale(QLocale::English, QLocale::UnitedStates));
        // Differs from wordsText, which groups 1234 as "1,234" in the same locale.
        QCOMPARE(u.values[1], "1500"); // integers without grouping
        QCOMPARE(*u.fillers, "Most used fillers: \u201Cum\u201D");
        s.topFillers = {"um", "so"};
        QCOMPARE(*MeetingRules::speakingTexts(s, QLocale()).fillers, "Most used fillers: \u201Cum\u201D, \u201Cso\u201D");
    }

    // With no translator installed the titles are the English texts, not lookup keys such as
    // "status.done".
    void statusTitlesWithoutTranslation() {
        QCOMPARE(statusTitle(WorkItem::Status::Todo), "To do");
        QCOMPARE(statusTitle(WorkItem::Status::InProgress), "In progress");
        QCOMPARE(statusTitle(WorkItem::Status::InReview), "In review");
        QCOMPARE(statusTitle(WorkItem::Status::Done), "Done");
    }

    void aTranslationChangesTheStatusTitleOnly() {
        const QString lrelease = QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/lrelease";
        // A missing tool fails the test here with a clear message; it is not skipped.
        QVERIFY2(QFileInfo::exists(lrelease), "lrelease (qt6-l10n-tools) is not installed");
        QTemporaryDir dir;
        QFile ts(dir.filePath("de.ts"));
        QVERIFY(ts.open(QIODevice::WriteOnly));
        // The catalogue translates one key only. The other titles find no entry and must keep
        // their English text.
        ts.write(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS><TS version="2.1" language="de">
<context><name>Localizable</name>
<message><source>status.done</source><translation>Erledigt</translation></message>
</context></TS>
)");
        // Closing writes out what is still buffered, so the separate lrelease process reads the
        // whole file.
        ts.close();
        QProcess p;
        p.start(lrelease, {dir.filePath("de.ts"), "-qm", dir.filePath("de.qm")});
        // Also false when the program could not be started, so the exit code below is read only
        // after a real run.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QTranslator german;
        QVERIFY(german.load(dir.filePath("de.qm")));
        QCoreApplication::installTranslator(&german);
        // All three texts are fetched while the translator is installed and compared after it is
        // removed.
        const QString done = statusTitle(WorkItem::Status::Done);
        const QString todo = statusTitle(WorkItem::Status::Todo);
        // Looks up the plain word in the same context. Since the catalogue's key is "status.done",
        // a button that says "Done" is not turned into the status title.
        const QString doneButton = QCoreApplication::translate("Localizable", "Done");
        QCoreApplication::removeTranslator(&german);
        QCOMPARE(done, "Erledigt");
        QCOMPARE(todo, "To do");
        QCOMPARE(doneButton, "Done"); // a "Done" elsewhere is its own text
    }
};

DODUVADIV_TEST_MAIN(TestMeetingRules)

} // namespace tst_meetingrules

#include "tst_meetingrules.moc"
