// The Ask prompt (whole prompts against golden files) and the text logic
// around it: follow-ups, search text, attachment budget, the search marker.
#include "support/TestMain.h"
#include "agent/ChatContext.h"
#include "base/Clock.h"
#include "memory/LearnedMemory.h"
#include "memory/OrgChart.h"
#include "records/TestRecords.h"

#include <QFile>
#include <QLocale>
#include <QTest>

using namespace doduvadiv;

namespace {
// All lines share one time, so the order of a history is the order of its vector and nothing else.
ChatLine chatLine(ChatLine::Role role, const QString &text) {
    return ChatLine(JSON::newUUID(), role, text, test::at(9), std::nullopt);
}

// The path is made up from the name and nothing is written there, so a test can hand in text for a
// file that doesn't exist. The status has to be passed to get an attachment that is still being
// processed.
ChatAttachment attachment(const QString &name, ChatAttachment::Kind kind, const QString &text,
                          ChatAttachment::Status status = ChatAttachment::Status::Ready) {
    return ChatAttachment{JSON::newUUID(), name, kind, "/x/" + name, text, status, std::nullopt};
}

// Three meetings: a full one, an older planning call, a newer one without a recap.
std::vector<MeetingRecord> meetings() {
    // The order of the returned records matters to the tests: livePromptWithAScope takes all[1]
    // and means the planning call. Put new records at the end.
    MeetingRecord full = test::fullRecord();
    full.title = QStringLiteral("Cutover review");
    MeetingRecord planning = test::minimalRecord(QDateTime(QDate(2026, 2, 20), QTime(15, 30), Qt::UTC));
    planning.title = QStringLiteral("Budget planning");
    // 1859 seconds, or 30 minutes 59 seconds: cut down to minutes this is 30, rounded to the
    // nearest it is 31, so the two can be told apart.
    planning.endedAt = planning.startedAt.addSecs(30 * 60 + 59);
    // The text opens with two dots and holds two sentences, so cutting at the very first full stop
    // would leave nothing.
    planning.summary = MeetingSummary{QStringLiteral("..Budget for Q3 set at 40k. Next review in May."), {}, {}, {}, std::nullopt};
    // 75.9 seconds is 1:15 when cut and 1:16 when rounded, and 3725 seconds is 1:02:05, so the
    // times cover a fraction and a call longer than an hour.
    planning.transcript = {test::line(75.9, QStringLiteral("The budget is tight")),
                           test::line(3725, QStringLiteral("Agreed on 40k"))};
    // Starts at 08:00, twenty minutes before the 08:20 at which the test clock stands, and has no
    // recap yet.
    MeetingRecord live = test::minimalRecord(QDateTime(QDate(2026, 3, 3), QTime(8, 0), Qt::UTC));
    live.title = QStringLiteral("Standup");
    live.transcript = {test::line(2, QStringLiteral("Morning all"))};
    return {full, planning, live};
}

// Meetings to choose among: more than the list names, some starting at the
// same minute, transcripts in other scripts, empty ones, and one with no recap
// and no lines.
std::vector<MeetingRecord> manyMeetings() {
    // The three fixed records come first and 70 more follow, 73 in all. That is above both list
    // limits checked in emptyAndLiveLimits, 60 and 12 when live.
    std::vector<MeetingRecord> out = meetings();
    const QStringList texts{QStringLiteral("Un café et un résumé du budget"), QStringLiteral("İstanbul office opens"),
                            QStringLiteral("ΣΟΦΊΑ λέει ναι 🚀"), QStringLiteral("会議室で budget review"),
                            QStringLiteral("Straße naïve cafe\u0301"), QStringLiteral("the forecast is late")};
    for (int i = 0; i < 70; ++i) {
        // Integer division puts the records in pairs: 0 and 1 fall on the same day, 2 and 3 on the
        // day before. Equal start times make an order that isn't settled by time show up as a
        // difference.
        MeetingRecord m = test::minimalRecord(test::at(9).addDays(-(i / 2)));
        m.title = i % 3 ? QStringLiteral("Sync %1").arg(i) : QStringLiteral("Roadmap %1").arg(i);
        // Lines are missing when the index divides by 5 and a recap is present when it divides by
        // 4, so the two overlap in different ways: record 0 has a recap and no lines, record 5 has
        // neither, record 1 has lines alone.
        if (i % 5 != 0)
            m.transcript = {test::line(1, texts.at(i % texts.size())),
                            test::line(9, texts.at((i * 7) % texts.size()), MeetingRecord::Line::you),
                            test::line(20, QStringLiteral("ok"), std::nullopt, QStringLiteral("Dana"))};
        if (i % 4 == 0)
            m.summary = MeetingSummary{QStringLiteral("Budget talk. Then more."), {QStringLiteral("résumé")}, {}, {},
                                       std::nullopt};
        if (i % 7 == 0)
            m.hints = {test::hint(QStringLiteral("SLA"), 1), test::hint(QStringLiteral("İstanbul"), 2)};
        // Eight records, 0, 9 and so on up to 63, go through the mixing with their own index as
        // argument, so they aren't all mixed from the same number.
        out.push_back(i % 9 == 0 ? test::withMixedText(m, quint32(i)) : m);
    }
    return out;
}

// A file that can't be opened gives a text with its name instead of an empty string, so the
// comparison fails with "(missing plain.txt)" as the wanted line.
QString golden(const QString &name) {
    QFile f(QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/agent/golden/") + name);
    if (qEnvironmentVariableIsSet("DODUVADIV_WRITE_GOLDEN"))
        return QString();
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(missing %1)").arg(name);
}

// Reports the first line that differs, which is far easier to read than two whole prompts. A
// failure returns from this helper alone, so the calling test goes on with its next statement.
void compareLines(const QString &text, const QString &expected) {
    const QStringList a = text.split('\n'), b = expected.split('\n');
    // Runs to the longer of the two. value() gives an empty string past the end, so a missing line
    // is reported like a changed one and no index runs out of range.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            QFAIL(qPrintable(QStringLiteral("line %1:\n got: %2\nwant: %3").arg(i + 1).arg(a.value(i), b.value(i))));
    // Catches what the loop can't see: "a" and "a\n" split into one and two lines, but the extra
    // one is empty and equals the padding.
    QCOMPARE(text, expected);
}

// Either compares a prompt with its golden file or, when DODUVADIV_WRITE_GOLDEN is set, replaces
// the file with the prompt. Just the presence of the variable is tested, so a value of 0 switches
// writing on too.
void compareGolden(const QString &text, const QString &name) {
    if (qEnvironmentVariableIsSet("DODUVADIV_WRITE_GOLDEN")) {
        QFile f(QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/agent/golden/") + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written as UTF-8 and without the Text flag, the same way golden() reads it, so line ends
        // and accents come back unchanged.
        f.write(text.toUtf8());
        return;
    }
    const QString expected = golden(name);
    if (text != expected) {
        const QStringList a = text.split('\n'), b = expected.split('\n');
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i))
                QFAIL(qPrintable(QStringLiteral("line %1:\n got: %2\nwant: %3").arg(i + 1).arg(a.value(i), b.value(i))));
    }
}
} // namespace

// The prompts are compared as whole texts, so what surrounds them has to be the same in each run:
// the shared clock stands at 3 March 2026, 08:20 UTC, and time zone and locale are fixed before
// the first test. Moving the clock or changing the records of meetings() can mean writing the
// golden files anew.
class TestChatContext : public QObject {
    Q_OBJECT
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 3), QTime(8, 20), Qt::UTC));

private Q_SLOTS:
    void initTestCase() {
        // Zone and locale come first, before a test turns a time or number into text, so the
        // result doesn't depend on the machine's settings.
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::setShared(m_clock);
    }
    // Takes the manual clock out of the shared place again, so it isn't left installed after the
    // tests.
    void cleanupTestCase() { Clock::setShared(nullptr); }

    // Fills most of the optional inputs at once for a question that isn't live. The question
    // itself has no word in common with the meetings; "budget" comes in through the history.
    void plainPrompt() {
        const auto all = meetings();
        const std::vector<ChatLine> history{chatLine(ChatLine::Role::User, "How much is the Q3 budget?"),
                                            chatLine(ChatLine::Role::Assistant, "40k, set in Budget planning.")};
        LearnedMemory memory;
        memory.facts.push_back({"Ana owns the budget", "Budget planning", test::at(9)});
        // The image carries a text on purpose: attachmentsBudget shows that an image gets a
        // heading and no text, so "ignored" should not turn up in the prompt.
        const std::vector<ChatAttachment> files{attachment("notes.txt", ChatAttachment::Kind::Text, "budget notes"),
                                                attachment("chart.png", ChatAttachment::Kind::Image, "ignored")};
        WorkItem task;
        task.title = QStringLiteral("Send the budget");
        // Designated initializers must follow the order in which PromptInput declares its fields,
        // so a new one goes in at its place in that order. Fields left out keep their defaults.
        compareGolden(ChatContext::prompt({.question = "why is that?",
                                           .meetings = all,
                                           .history = history,
                                           .memory = &memory,
                                           .mirnNotes = "2026-02-01: budget frozen",
                                           .profile = UserProfile("Mara", "Finance lead", {}, std::nullopt),
                                           .attachments = files,
                                           .remember = true,
                                           .prepared = "Budget doc v3 (gathered Mar 2)",
                                           .lessons = {"Answers were too long: keep them short and lead with the answer."},
                                           .task = &task}),
                      "plain.txt");
    }

    void livePromptWithAScope() {
        const auto all = meetings();
        // The scope is a pointer into the vector, so the vector must stay alive and unchanged
        // until the prompt is built.
        const QString text = ChatContext::prompt({.question = "What did we agree on the budget?",
                                                  .meetings = all,
                                                  .scope = &all[1],
                                                  .mirnNotes = QString(3000, 'n'),
                                                  .live = true,
                                                  .remember = true,
                                                  .contextOnly = true,
                                                  .told = "Interview with Acme on Friday",
                                                  .focused = true});
        // 3000 characters go in and 2500 come out. The newlines on both sides make the cut exact,
        // since 2501 would not match. A failure here ends the test before compareGolden could
        // write a wrong prompt to the file.
        QVERIFY(text.contains("\n" + QString(2500, 'n') + "\n"));
        compareGolden(text, "live-scope.txt");
    }

    void documentPrompt() {
        const auto all = meetings();
        compareGolden(ChatContext::prompt({.question = "Write the budget update",
                                           .meetings = all,
                                           .documentKind = "presentation",
                                           .lookup = "budget"}),
                      "document.txt");
    }

    void emptyAndLiveLimits() {
        const QString empty = ChatContext::prompt({.question = "anything?"});
        // With no meetings both headings stay and each gets a placeholder. The five newlines
        // before the question are part of the expected text, so the blank lines between sections
        // count as well.
        QVERIFY(empty.contains("ALL MEETINGS (newest first):\n(no meetings saved yet)\n\nMOST RELEVANT MEETINGS IN DETAIL:\n(none matched)\n\n\n\n\nQUESTION: anything?"));
        std::vector<MeetingRecord> many;
        // All 70 titles hold the word asked for and each meeting is a day older than the one
        // before, so the limits decide how many appear, not a lack of matches.
        for (int i = 0; i < 70; ++i) {
            MeetingRecord m = test::minimalRecord(test::at(9).addDays(-i));
            m.title = QStringLiteral("Budget %1").arg(i);
            many.push_back(m);
        }
        const auto count = [](const QString &text, const QString &piece) { return text.count(piece); };
        const QString normal = ChatContext::prompt({.question = "budget", .meetings = many, .remember = true});
        const QString live = ChatContext::prompt({.question = "budget", .meetings = many, .live = true, .remember = true});
        // Of 70 matching meetings 60 are listed, or 12 when live, and 3 are shown in detail, or 2
        // when live. The leading newline in each pattern counts the pieces at the start of a line
        // alone.
        QCOMPARE(count(normal, "\n- \"Budget"), 60);
        QCOMPARE(count(live, "\n- \"Budget"), 12);
        QCOMPARE(count(normal, "\n### "), 3);
        QCOMPARE(count(live, "\n### "), 2);
        // Both prompts ask to remember, yet the live one leaves the instruction out: live wins
        // over remember here.
        QVERIFY(normal.contains("MEMORY: If the user's QUESTION"));
        QVERIFY(!live.contains("MEMORY: If the user's QUESTION"));
    }

    // Meetings chosen from their words, taken beforehand, give the very
    // prompt that reading every transcript gives, and so does the fallback
    // that reads them while the words are not taken yet.
    void chosenMeetingsGiveTheSamePrompt_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("followUp");
        QTest::newRow("words") << "What is the budget for the forecast?" << false << false;
        QTest::newRow("live") << "What is the budget for the forecast?" << true << false;
        // The words differ from the transcripts in case as well as script, such as "CAFÉ" against
        // "café" and "σοφία" against "ΣΟΦΊΑ", so both ways of choosing must fold letters alike.
        QTest::newRow("accents and other scripts") << "Le résumé du CAFÉ à İstanbul, σοφία?" << false << false;
        QTest::newRow("recent") << "What happened in the latest budget review?" << false << false;
        QTest::newRow("no words") << "ok?" << false << false;
        QTest::newRow("nothing matches") << "Quarterly xylophone procurement" << true << false;
        // The question has nothing to search for by itself; with followUp set, the search text is
        // made from the last question and answer in the history.
        QTest::newRow("follow-up") << "Tell me more about that" << false << true;
        QTest::newRow("empty") << "" << false << false;
    }
    void chosenMeetingsGiveTheSamePrompt() {
        QFETCH(QString, question);
        QFETCH(bool, live);
        QFETCH(bool, followUp);
        const std::vector<MeetingRecord> all = manyMeetings();
        const std::vector<ChatLine> history{chatLine(ChatLine::Role::User, "Where does the Straße project stand?"),
                                            chatLine(ChatLine::Role::Assistant, "The café budget was cut.")};
        // One set of words for each meeting, at the same index. chooseMeetings gets the meetings
        // and the pointers as two parallel lists, so neither may be sorted or filtered without the
        // other.
        std::vector<MeetingSearch::MeetingWords> words;
        std::vector<const MeetingSearch::MeetingWords *> aligned;
        for (const MeetingRecord &m : all)
            words.push_back(MeetingSearch::wordsOf(m));
        // The pointers are taken in a second loop, once the vector is full. Taken while it still
        // grew, they would dangle as soon as it moved its elements.
        for (const MeetingSearch::MeetingWords &w : words)
            aligned.push_back(&w);
        // chooseMeetings takes search text where prompt takes the question, so it has to be built
        // from the same question, history and flag as the prompt below.
        const QString search = ChatContext::searchText(question, history, followUp);
        ChatContext::PromptInput in{.question = question, .meetings = all, .history = history, .live = live,
                                    .followUp = followUp};
        // Built from all meetings before the loop below replaces them in the same input; this is
        // the text both choices have to reproduce.
        const QString whole = ChatContext::prompt(in);

        const ChatContext::MeetingChoice fromWords = ChatContext::chooseMeetings(search, all, aligned, live);
        const ChatContext::MeetingChoice fromReading = ChatContext::chooseMeetings(search, all, live);
        QCOMPARE(fromWords.detailed, fromReading.detailed);
        // With 73 meetings the list is filled to its limit even when few or none match the
        // question.
        QCOMPARE(fromWords.listed.size(), size_t(ChatContext::listedMeetings(live)));
        for (const ChatContext::MeetingChoice &choice : {fromWords, fromReading}) {
            // The prompt now sees the listed meetings and the chosen details and no longer the
            // rest, and must still match the whole one line by line.
            in.meetings = choice.listed;
            in.detailed = choice.detailed;
            compareLines(ChatContext::prompt(in), whole);
        }
    }

    void isFollowUp_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("followUp");
        QTest::newRow("three words") << "why is that?" << true;
        QTest::newRow("no words") << "?!" << false;
        QTest::newRow("question word, no pointer") << "What did we decide about pricing in the budget review?" << false;
        // "that" is the fifth word here and counts. In the row after the next call it is the
        // seventh and doesn't, although both questions begin alike.
        QTest::newRow("pointer in the first five") << "Tell me more about that pricing decision please" << true;
        QTest::newRow("pointer too late") << "Tell me more about the pricing that we set" << false;
        // Has no pointing word near its start and is longer than three words, so the opening
        // "Continue" is what makes it a follow-up.
        QTest::newRow("continue") << "Continue with the pricing for the enterprise tier" << true;
    }
    void isFollowUp() {
        QFETCH(QString, question);
        // QTEST compares with the data column of that name, so the string must match the one given
        // to addColumn.
        QTEST(ChatContext::isFollowUp(question), "followUp");
    }

    void searchText() {
        const std::vector<ChatLine> history{chatLine(ChatLine::Role::User, "Pricing for Acme?"),
                                            chatLine(ChatLine::Role::Assistant, QString(700, 'a')),
                                            chatLine(ChatLine::Role::User, "And the renewal date?")};
        const QString answer600 = QString(600, 'a');
        QCOMPARE(ChatContext::searchText("Who owns billing at Acme these days?", history, false),
                 QStringLiteral("Who owns billing at Acme these days?"));
        // The last line of each role is used, the user's first, though in this history the answer
        // came earlier. The answer is cut from 700 to 600 characters, and what the question adds
        // of its own, "for globex", follows in lower case.
        QCOMPARE(ChatContext::searchText("why is that for Globex?", history, false),
                 "And the renewal date?\n" + answer600 + "\nfor globex");
        // With the flag set the question's own words are left out, and below, without a history,
        // the question is searched as it stands.
        QCOMPARE(ChatContext::searchText("why is that for Globex?", history, true), "And the renewal date?\n" + answer600);
        QCOMPARE(ChatContext::searchText("why is that?", {}, false), QStringLiteral("why is that?"));
    }

    void attachmentsBudget() {
        const QString a(30000, 'a'), b(30000, 'b'), c(30000, 'c');
        const std::vector<ChatAttachment> files{
            attachment("zero.txt", ChatAttachment::Kind::Text, "left out"), attachment("one.pdf", ChatAttachment::Kind::Document, a),
            attachment("pic.png", ChatAttachment::Kind::Image, "x"), attachment("two.m4a", ChatAttachment::Kind::Audio, b),
            attachment("busy.txt", ChatAttachment::Kind::Text, "not ready", ChatAttachment::Status::Processing),
            attachment("three.mp4", ChatAttachment::Kind::Video, c)};
        // Budget goes to the last file first, at most 25000 characters each: three.mp4 and two.m4a
        // take 25000 apiece, one.pdf gets the remaining 10000, and zero.txt finds nothing left and
        // loses its heading too. The image and the unfinished file use up nothing. The output
        // keeps the order in which the files were given, and headings aren't counted.
        const QString block = ChatContext::attachmentsBlock(files, 60000);
        QCOMPARE(block, "=== one.pdf (document) ===\n" + a.left(10000) +
                            "\n\n=== pic.png (image (shown to you with the message it came with)) ===\n" +
                            "\n\n=== two.m4a (transcript of audio) ===\n" + b.left(25000) +
                            "\n\n=== three.mp4 (transcript of video) ===\n" + c.left(25000));
        QCOMPARE(ChatContext::attachmentsBlock({}, 60000), QString());
    }

    // True while the text could still turn into the marker or already starts with it, leading
    // blanks aside. "[[SEARCHING" fails at the "I", where a bracket would have to be.
    void mayBeSearchMarker_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("maybe");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks and a start") << " \n [[SE" << true;
        QTest::newRow("marker and more") << "[[SEARCH]] because" << true;
        QTest::newRow("brackets missing") << "[[SEARCHING" << false;
        QTest::newRow("an answer") << "The budget is 40k." << false;
    }
    void mayBeSearchMarker() {
        QFETCH(QString, text);
        QTEST(ChatContext::mayBeSearchMarker(text), "maybe");
    }
};

// The moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file,
// and it must come after that class.
DODUVADIV_TEST_GUILESS_MAIN(TestChatContext)
#include "tst_chatcontext.moc"
