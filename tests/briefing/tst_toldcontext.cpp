// Told notes: which Ask lines are kept, the bounded list, the notes of one
// meeting or request, and the texts prompts carry them in.
#include "support/TestMain.h"
#include "briefing/ToldContext.h"

#include "base/JSON.h"
#include "records/JSONListStore.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTest>

using namespace doduvadiv;

namespace {
// Builds chat lines, attachments, notes and meetings from a few values and checks ToldContext with
// them, from deciding which user lines become notes, through merging them into a capped list and
// picking those that fit a meeting's keywords, to wrapping the chosen text for prompts. Lines and
// notes are dated in minutes from one fixed UTC morning, so their order and the printed "(Dec 1)"
// label are predictable. The last test takes notes through JSON and the list store's file.
const QDateTime day(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);

// A question of at least `length` characters: no sentence in it states a fact.
QString question(int length) {
    QString q;
    // Whole sentences of 27 characters are appended, so the result overshoots: asking for 150
    // gives 162 and asking for 200 gives 216.
    while (q.size() < length)
        q += QStringLiteral("What is the plan for Acme? ");
    return q;
}

// Like question(), but in 26-character sentences that ask for a briefing: 300 gives 312 characters
// and 450 gives 468, one on each side of the 400 limit.
QString prepRequest(int length) {
    QString q;
    while (q.size() < length)
        q += QStringLiteral("Can you prep me for Acme? ");
    return q;
}

// The defaults describe a file whose text may be used; a test overrides the kind or the status to
// have it ignored.
ChatAttachment file(const QString &name, const QString &text, ChatAttachment::Kind kind = ChatAttachment::Kind::Document,
                    ChatAttachment::Status status = ChatAttachment::Status::Ready) {
    ChatAttachment a;
    a.id = JSON::newUUID();
    a.name = name;
    a.kind = kind;
    a.text = text;
    a.status = status;
    return a;
}

// No files becomes an absent list, not an empty one. The minute only shifts the date, for tests
// that depend on order.
ChatLine userLine(const QString &text, std::vector<ChatAttachment> files = {}, int minute = 0) {
    return ChatLine(JSON::newUUID(), ChatLine::Role::User, text, day.addSecs(60 * minute),
                    files.empty() ? std::nullopt : std::optional(files));
}

// The default id is evaluated at each call, so notes differ unless a test passes an id on purpose,
// as merge() does to make a duplicate.
ToldNote told(const QString &conversation, const QString &text, int minute, QString id = JSON::newUUID()) {
    return ToldNote{std::move(id), conversation, text, day.addSecs(60 * minute)};
}

// The title doubles as the id. The meeting lasts 30 minutes on the day after the notes.
UpcomingMeeting upcoming(const QString &title) {
    UpcomingMeeting m;
    m.id = title;
    m.title = title;
    m.start = day.addDays(1);
    m.end = m.start.addSecs(1'800);
    return m;
}
} // namespace

// Qt Test runs the private slots; a slot with a matching _data slot runs once per row of its
// table.
class TestToldContext : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void initTestCase() {
        // Zone and locale are fixed before any test formats a date, so an expected "(Dec 1)"
        // cannot vary with the machine.
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void note_data() {
        QTest::addColumn<ChatLine>("line");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("text");
        // This is 162 characters, still too short to be kept for its length alone.
        const QString q150 = question(150);
        QTest::newRow("short question") << userLine(q150) << false << QString();
        // The same question is kept once a usable file comes with it, and the file's text follows
        // the line under a heading with its name.
        QTest::newRow("short question with a ready file")
            << userLine(q150, {file("brief.pdf", "Pilot runs two weeks.")}) << true
            << q150 + "\n\n=== brief.pdf ===\nPilot runs two weeks.";
        // At 216 characters a question is kept for its length. The text stays as typed, including
        // the trailing space.
        QTest::newRow("long line") << userLine(question(200)) << true << question(200);
        QTest::newRow("a stated fact") << userLine("Dana runs sales at Acme.") << true << "Dana runs sales at Acme.";
        // 312 characters would be enough for another question, but a prep request has the higher
        // bar of 400.
        QTest::newRow("prep request under 400") << userLine(prepRequest(300)) << false << QString();
        QTest::newRow("prep request of 400 or more") << userLine(prepRequest(450)) << true << prepRequest(450);
        // The image and the failed file do carry text, so this row breaks if the kind or the
        // status is no longer checked.
        QTest::newRow("image, failed and empty files add nothing")
            << userLine(q150, {file("a.png", "text", ChatAttachment::Kind::Image),
                               file("b.pdf", "text", ChatAttachment::Kind::Document, ChatAttachment::Status::Failed),
                               file("c.txt", QString())})
            << false << QString();
        // The line itself is only two characters, so the file is what keeps it. The 20,000 limit
        // applies to the file's text, not to the heading.
        QTest::newRow("file text cut") << userLine("jd", {file("jd.txt", QString(30'000, 'x'))}) << true
                                       << "jd\n\n=== jd.txt ===\n" + QString(20'000, 'x');
    }
    void note() {
        QFETCH(ChatLine, line);
        QFETCH(bool, kept);
        QFETCH(QString, text);
        const std::optional<ToldNote> n = ToldContext::note(line, QStringLiteral("conv"));
        QCOMPARE(n.has_value(), kept);
        if (n)
            QCOMPARE(*n, (ToldNote{line.id, QStringLiteral("conv"), text, line.date}));
    }

    // The conversation is named after its first line's id, even though that line is a question and
    // gives no note itself. The reply states facts but has the assistant's role, so the chat
    // holding only the reply adds nothing.
    void notesFromChats() {
        const ChatLine first = userLine(question(10)), fact = userLine("Dana runs sales at Acme.", {}, 1);
        ChatLine reply = userLine("Acme is big and their renewal is in March.", {}, 2);
        reply.role = ChatLine::Role::Assistant;
        const std::vector<std::vector<ChatLine>> chats{{reply}, {first, reply, fact}};
        const std::vector<ToldNote> notes = ToldContext::notes(chats);
        QCOMPARE(notes.size(), std::size_t(1));
        QCOMPARE(notes[0], (ToldNote{fact.id, first.id, fact.text, fact.date}));
    }

    void merge() {
        const ToldNote a = told("c", "a", 1), b = told("c", "b", 5);
        // The duplicate has both another text and an earlier date, so if it won over the stored
        // note, the order would change as well as the words.
        const ToldNote sameID = told("c", "changed", 0, a.id), c = told("c", "c", 5);
        std::vector<ToldNote> merged = ToldContext::merge({c, sameID}, {b, a});
        QCOMPARE(merged, (std::vector<ToldNote>{a, b, c})); // stored a wins; equal dates keep stored first

        // Fills the list to its cap, then adds one newer note: the oldest, "0", has to go, which
        // leaves "1" in front.
        std::vector<ToldNote> full;
        for (int i = 0; i < ToldContext::maxNotes; ++i)
            full.push_back(told("c", QString::number(i), i));
        merged = ToldContext::merge({told("c", "new", 10'000)}, full);
        QCOMPARE(merged.size(), std::size_t(ToldContext::maxNotes));
        QCOMPARE(merged.front().text, QStringLiteral("1"));
        QCOMPARE(merged.back().text, QStringLiteral("new"));
    }

    void keywords_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<QStringList>("expected");
        // Everyday meeting words such as "weekly", "sync" and "with" are dropped, while each word
        // of an attendee's name counts.
        QTest::newRow("worked example") << "Weekly sync with Acme" << QStringList{"Ops Desk"}
                                        << QStringList{"acme", "desk", "ops"};
        QTest::newRow("scheduling service and room add nothing")
            << "Intro" << QStringList{"Jo Smith (jo@greenhouse.io)", "Room 4 (c_123@resource.calendar.google.com)"}
            << QStringList();
        // The domain is split at its hyphen and loses its ending: acme-corp.io gives "acme" and
        // "corp". The title's quarter, year and "go/no-go" give nothing.
        QTest::newRow("company domain and name") << "Q3 2025 go/no-go" << QStringList{"Dana Reyes (dana@acme-corp.io)"}
                                                 << QStringList{"acme", "corp", "dana", "reyes"};
        QTest::newRow("non-Latin letters") << "Встреча с Ирой" << QStringList() << QStringList{"встреча", "ирой"};
    }
    void keywords() {
        QFETCH(QString, title);
        QFETCH(QStringList, attendees);
        QFETCH(QStringList, expected);
        // The result is a set without a fixed order, so it is sorted here, and the expected lists
        // in the table must be written sorted.
        QStringList got = ToldContext::keywords(title, attendees).values();
        got.sort();
        QCOMPARE(got, expected);
    }

    void relevant() {
        const QSet<QString> keys{QStringLiteral("acmecorp"), QStringLiteral("pilot")};
        // Both texts of conversation "one" are exactly 80 characters: 10 for "The pilot " plus 70,
        // and 80 plain ones.
        const QString a80 = QStringLiteral("The pilot ") + QString(70, 'a');
        const QString b80 = QString(80, 'b');
        // Conversation "one": its older note matches, its newer one does not.
        const std::vector<ToldNote> notes{told("one", a80, 1), told("two", "Acme Corp signed.", 2),
                                          told("one", b80, 3), told("three", "Unrelated lunch plans", 4)};
        // A limit of 100 takes the first note's 80 characters and 20 of the second. Dates and
        // separators are not counted, and nothing is left for conversation "two".
        QCOMPARE(ToldContext::relevant(keys, notes, 100),
                 "(Dec 1) " + a80 + "\n\n---\n\n(Dec 1) " + b80.left(20));
        // With room for all, conversation "two" follows. The key "acmecorp" finds "Acme Corp"
        // although the note writes it as two words. The lunch note matches no key and stays out.
        QCOMPARE(ToldContext::relevant(keys, notes, 1'000),
                 "(Dec 1) " + a80 + "\n\n---\n\n(Dec 1) " + b80 + "\n\n---\n\n(Dec 1) Acme Corp signed.");
        QCOMPARE(ToldContext::relevant({}, notes, 1'000), QString());
    }

    void namedMeeting_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prep request: one shared word") << QStringList{"prep me for Acme"} << "Acme renewal call";
        QTest::newRow("two shared words") << QStringList{"Acme renewal notes"} << "Acme renewal call";
        QTest::newRow("one shared word is not enough") << QStringList{"Acme notes"} << QString();
        // "Beta launch" and "Beta launch 2" both share two words with the second text and the Acme
        // call only one, so the tie goes to the meeting listed first.
        QTest::newRow("best count, then the first") << QStringList{"nothing here", "Beta launch renewal review"}
                                                    << "Beta launch";
    }
    void namedMeeting() {
        QFETCH(QStringList, texts);
        QFETCH(QString, expected);
        const std::optional<UpcomingMeeting> got =
            ToldContext::meeting(texts, {upcoming("Acme renewal call"), upcoming("Beta launch"), upcoming("Beta launch 2")});
        QCOMPARE(got ? got->title : QString(), expected);
    }

    void prepAndInterview() {
        // The words count in any case and at the start of a longer line, but "preparation" does
        // not count as "prep".
        QVERIFY(ToldContext::isPrepRequest("Brief meeting notes attached"));
        QVERIFY(ToldContext::isPrepRequest("PREP FOR Monday"));
        QVERIFY(!ToldContext::isPrepRequest("preparation notes"));

        // Only the beginning of the text is searched. The first word ends at character 5,999 and
        // is found; seven more spaces push its end to 6,006, past the cut.
        const QString padding(5'990, ' ');
        QVERIFY(ToldContext::isInterview("Chat", padding + "recruiter"));
        QVERIFY(!ToldContext::isInterview("Chat", padding + "       recruiter"));
        QVERIFY(ToldContext::isInterview("Hiring Manager chat", QString()));

        // Without told text there is no block at all, whatever the title says.
        QCOMPARE(ToldContext::forCards(QString(), "Interview"), std::nullopt);
        // The title alone turns on the interview clause here; the text "Acme JD" does not mention
        // one.
        QCOMPARE(ToldContext::forCards("Acme JD", "Interview with Acme"),
                 std::optional<QString>("WHAT THE USER TOLD DODUVADIV BEFORE THIS MEETING (job description, company, "
                                        "their résumé and notes; use it first; this is a job interview and the user "
                                        "is the candidate):\nAcme JD"));
        QCOMPARE(*ToldContext::forCards("notes", "Sync"),
                 QStringLiteral("WHAT THE USER TOLD DODUVADIV BEFORE THIS MEETING (job description, company, their "
                                "résumé and notes; use it first):\nnotes"));
        // Only the two ends of the rule are compared, so its middle can be reworded without
        // touching this test.
        QVERIFY(ToldContext::interviewRule.startsWith(
            "JOB INTERVIEW: the user is the candidate and the question is for them. For \"tell me about a time…\", "
            "\"why this role / company\", \"how would you…\", \"what's your approach to…\", \"introduce yourself\" and "
            "similar: the opener"));
        QVERIFY(ToldContext::interviewRule.endsWith(
            "company info. Name where each example is from. Never invent achievements, numbers or employers. Never "
            "use the interviewer's own words as the answer."));
        // Adding or removing a generic word means changing this count too.
        QCOMPARE(ToldContext::generic().size(), 89);
    }

    void askBlock() {
        // Here nothing told gives an empty string, where forCards() gives no value. A filled block
        // ends with a line break.
        QCOMPARE(ToldContext::block(QString()), QString());
        QCOMPARE(ToldContext::block(QStringLiteral("JD: staff engineer")),
                 QStringLiteral("WHAT THE USER TOLD YOU ABOUT THIS (emails, job descriptions, notes and files they gave "
                                "you in Ask; the most reliable source, use it first and build the answer around it):\n"
                                "JD: staff engineer\n"));
        QVERIFY(ToldContext::focusRule.startsWith("Use only past meetings, tasks, terms and memory notes"));
        QVERIFY(ToldContext::focusRule.endsWith("work from what the user told you."));
    }

    // "told.json": notes round-trip; a file with one broken note loads as
    // empty and is kept aside before it is replaced.
    void listFile() {
        const ToldNote n = told(JSON::newUUID(), "Dana runs sales.", 1);
        QCOMPARE(ToldNote::fromJson(n.toJson()), n);
        // Every note needs its conversation: decoding throws instead of filling in a blank.
        QJsonObject broken = n.toJson();
        broken.remove("conversation");
        QVERIFY_THROWS_EXCEPTION(DecodeError, ToldNote::fromJson(broken));

        // The first entry is intact, yet one bad entry makes the whole file count as unreadable,
        // so load() returns nothing rather than part of the list.
        env.writeFile("told.json", QJsonDocument(QJsonArray{n.toJson(), broken}).toJson());
        const auto store = JSONListStore<ToldNote>::onFile(env.path("told.json"));
        QVERIFY(store.load().empty());
        QVERIFY(store.save({n}));
        QCOMPARE(store.load(), std::vector<ToldNote>{n});
        QCOMPARE(QDir(env.root()).entryList({"told.json.unreadable-*"}).size(), 1);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestToldContext)
#include "tst_toldcontext.moc"
