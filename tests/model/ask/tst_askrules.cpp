// The Ask screen's rules: greeting, recents and ages, when the composer can
// send, the status row, the question before an answer, connected names, the
// canvas offer and the chips' texts.
#include "support/TestMain.h"

#include "model/ask/AskRules.h"

#include "base/JSON.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_askrules {

using Role = ChatLine::Role;

// Fixed reference time, so no expected age depends on the machine's clock. In UTC a day is always
// 86400 seconds, so addDays and addSecs agree with no daylight saving shift.
const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// Each call gets a new id, so two lines with the same text still differ. They all carry the same
// timestamp, so only their place in a vector gives them an order.
ChatLine line(Role role, const QString &text) { return ChatLine(JSON::newUUID(), role, text, now, std::nullopt); }

SavedChat chat(const QString &title, const QDateTime &date) {
    SavedChat c;
    c.id = JSON::newUUID();
    c.title = title;
    c.date = date;
    c.lines = {line(Role::User, title)};
    return c;
}
// The kind defaults to Document, so a test names it only when the symbol under test depends on it.
ArchiveItem artifact(const QString &title, const QDateTime &date, ArchiveItem::Kind kind = ArchiveItem::Kind::Document) {
    ArchiveItem a;
    a.id = JSON::newUUID();
    a.title = title;
    a.kind = kind;
    a.createdAt = date;
    return a;
}
// Builds an answer of "- item N" lines, optionally lengthened to exactly padTo characters by one
// last line of x's, which is not a list line. The extra -1 pays for the line break before the
// padding: three items take 26 characters, so padTo 899 adds 1 + 872. Text already at or over
// padTo is returned unshortened.
QString listAnswer(int items, int padTo = 0) {
    QStringList lines;
    for (int i = 0; i < items; ++i)
        lines << QStringLiteral("- item %1").arg(i);
    QString text = lines.join(QLatin1Char('\n'));
    if (padTo > text.size())
        text += QLatin1Char('\n') + QString(padTo - text.size() - 1, QLatin1Char('x'));
    return text;
}

// Qt Test runs each private slot as a test, and a slot named with the suffix _data fills the table
// for the test it is named after, which then runs once per row. QFETCH finds a column by its name
// and needs the exact type the column was added with, so both must be changed together. Enums
// cross the tables as int and are cast at the ends.
class TestAskRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A null scope stands for "no scope" in this table. Writing "" there instead would give a
    // non-null string, which greeting() would pass on as a real but empty scope.
    void greeting_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "Ada Lovelace" << QString() << "Hi Ada, ask anything";
        QTest::newRow("leading and repeated spaces") << "   Ada   Lovelace" << QString() << "Hi Ada, ask anything";
        QTest::newRow("empty") << "" << QString() << "Ask anything";
        QTest::newRow("spaces only") << "    " << QString() << "Ask anything";
        // With a scope the title takes over the greeting and the name is not shown.
        QTest::newRow("scoped") << "Ada" << "Weekly sync" << QString::fromUtf8("Ask about \u201CWeekly sync\u201D");
    }
    void greeting() {
        QFETCH(QString, expected);
        QFETCH(QString, name);
        QFETCH(QString, scope);
        QCOMPARE(AskRules::greeting(name, scope.isNull() ? std::nullopt : std::optional<QString>(scope)),
                 expected);
    }

    // Rows sit on both sides of each change of unit, and values round down: 3599 s is 59m, and 20
    // days is 2w. Days run on to 13d, and weeks start only at 14 days. The qint64 casts make each
    // value match its column's type.
    void age_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("59 s") << qint64(59) << "now";
        QTest::newRow("60 s") << qint64(60) << "1m";
        QTest::newRow("3599 s") << qint64(3599) << "59m";
        QTest::newRow("3600 s") << qint64(3600) << "1h";
        QTest::newRow("86399 s") << qint64(86399) << "23h";
        QTest::newRow("86400 s") << qint64(86400) << "1d";
        QTest::newRow("13 days") << qint64(13 * 86400) << "13d";
        QTest::newRow("14 days") << qint64(14 * 86400) << "2w";
        QTest::newRow("20 days") << qint64(20 * 86400) << "2w";
        QTest::newRow("21 days") << qint64(21 * 86400) << "3w";
        QTest::newRow("future") << qint64(-500) << "now";
        QTest::newRow("years, no grouping") << qint64(1000LL * 604800) << "1000w";
    }
    void age() {
        QFETCH(QString, expected);
        QFETCH(qint64, seconds);
        // Subtracting turns an age into a date, so the -500 row yields a date 500 seconds after
        // now.
        QCOMPARE(AskRules::age(now.addSecs(-seconds), now), expected);
        // An invalid date must also read "now". This does not use the row, so it is simply
        // repeated for each one.
        QCOMPARE(AskRules::age(QDateTime(), now), QStringLiteral("now"));
    }

    void canSend_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("draftEmpty");
        QTest::addColumn<bool>("chatting");
        QTest::addColumn<bool>("processing");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << "" << true << false << false << false;
        QTest::newRow("spaces and tabs") << " \t " << true << false << false << false;
        // Spaces and tabs alone are not sendable but a line break is, so the rule can't be a plain
        // QString::trimmed(), which would strip the break too.
        QTest::newRow("a line break counts") << "\n" << true << false << false << true;
        QTest::newRow("text") << "hi" << true << false << false << true;
        QTest::newRow("attachment alone") << "" << false << false << false << true;
        QTest::newRow("while answering") << "hi" << true << true << false << false;
        // Text and an attachment are both present here, yet the file still being read blocks
        // sending.
        QTest::newRow("while reading a file") << "hi" << false << false << true << false;
    }
    void canSend() {
        QFETCH(bool, expected);
        QFETCH(QString, input);
        QFETCH(bool, draftEmpty);
        QFETCH(bool, chatting);
        QFETCH(bool, processing);
        QCOMPARE(AskRules::canSend(input, draftEmpty, chatting, processing), expected);
    }

    // Newest first, a chat ahead of an artifact of the same date, kinds' symbols.
    void recentItemsMergeStably() {
        // Neither input is in date order, and "same date" and "deck same date" share one
        // timestamp. The result therefore depends both on sorting by date and on how ties are
        // settled.
        const std::vector<SavedChat> chats{chat("older chat", now.addDays(-1)), chat("same date", now.addSecs(-60))};
        const std::vector<ArchiveItem> archive{
            artifact("canvas now", now, ArchiveItem::Kind::Canvas),
            artifact("deck same date", now.addSecs(-60), ArchiveItem::Kind::Presentation),
            artifact("old doc", now.addDays(-30))};
        const std::vector<AskRules::Recent> items = AskRules::recentItems(chats, archive);
        QStringList titles, symbols;
        for (const auto &r : items) {
            titles << r.title;
            symbols << r.symbol;
        }
        QCOMPARE(titles, QStringList({"canvas now", "same date", "deck same date", "older chat", "old doc"}));
        QCOMPARE(symbols, QStringList({"square.grid.2x2", "bubble.left", "rectangle.on.rectangle", "bubble.left",
                                       "doc.text"}));
        // Without the flag the list stops at 5 rows; with it the limit is 20. Fewer items than the
        // limit give their own count, so 6 items show 5 or 6 rows, and 30 show 20.
        QCOMPARE(AskRules::recentRows(5, false), 5);
        QCOMPARE(AskRules::recentRows(6, false), 5);
        QCOMPARE(AskRules::recentRows(6, true), 6);
        QCOMPARE(AskRules::recentRows(30, true), 20);
    }

    void starterQuestions() {
        // Only the first general question is pinned, while the other set is compared whole,
        // including its order.
        QCOMPARE(AskRules::starterQuestions(false).first(), QStringLiteral("What were the main decisions in my last meeting?"));
        QCOMPARE(AskRules::starterQuestions(true),
                 QStringList({"What was decided?", "What did they ask me?", "List the action items",
                              "Explain the terms I didn't know"}));
    }

    void previousQuestion() {
        const ChatLine q1 = line(Role::User, "first");
        const ChatLine a1 = line(Role::Assistant, "one");
        const ChatLine q2 = line(Role::User, "second");
        const ChatLine a2 = line(Role::Assistant, "two");
        const ChatLine a3 = line(Role::Assistant, "three");
        // The search has to follow positions in this vector, since all the timestamps are equal.
        // From a3 it must step back over a2, another answer, to reach q2, and must not go on to
        // q1.
        const std::vector<ChatLine> c{a1, q1, q2, a2, a3};
        QCOMPARE(AskRules::previousQuestion(c, a3.id), QStringLiteral("second")); // nearest user line
        QCOMPARE(AskRules::previousQuestion(c, a1.id), QString());                // none before it
        QCOMPARE(AskRules::previousQuestion(c, JSON::newUUID()), QString());      // gone
    }

    void connected_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QStringList>("connectedNames");
        QTest::addColumn<bool>("expected");
        // The match runs one way: the connected name must contain the offered one, ignoring case.
        // "Team Docs" contains "docs", but "Doc" does not, even though "docs" contains "Doc".
        QTest::newRow("contained, any case") << "docs" << QStringList{"Team Docs"} << true;
        QTest::newRow("offered longer than connected") << "docs" << QStringList{"Doc"} << false;
        QTest::newRow("none connected") << "Linear" << QStringList{} << false;
    }
    void connected() {
        QFETCH(bool, expected);
        QFETCH(QString, offered);
        QFETCH(QStringList, connectedNames);
        QCOMPARE(AskRules::connected(offered, connectedNames), expected);
    }

    void underAnswerTexts() {
        QCOMPARE(AskRules::rememberedLabel(1), QStringLiteral("Saved to memory"));
        QCOMPARE(AskRules::rememberedLabel(3), QStringLiteral("Saved 3 things to memory"));
        // Bullets are joined by line breaks, with none after the last.
        QCOMPARE(AskRules::rememberedTooltip({"a", "b", "c"}), QString::fromUtf8("\u2022 a\n\u2022 b\n\u2022 c"));
        QCOMPARE(AskRules::connectLabel("Slack", false), QStringLiteral("Connect Slack"));
        QCOMPARE(AskRules::connectLabel("Slack", true), QStringLiteral("Slack connected"));
        QCOMPARE(AskRules::skippedNotice({"a.bin", "b.bin"}), QStringLiteral("Can't read: a.bin, b.bin"));
    }

    // While answering: shown while the answer is empty or a status is set.
    void statusRow() {
        const std::vector<ChatLine> empty{line(Role::User, "q"), line(Role::Assistant, "")};
        const std::vector<ChatLine> words{line(Role::User, "q"), line(Role::Assistant, "In May")};
        QVERIFY(AskRules::statusRowDue(true, std::nullopt, empty));
        // A conversation with no lines counts as an answer that is still empty.
        QVERIFY(AskRules::statusRowDue(true, std::nullopt, {}));
        QVERIFY(!AskRules::statusRowDue(true, std::nullopt, words));
        QVERIFY(AskRules::statusRowDue(true, QStringLiteral("Searching…"), words));
        // Not answering outranks everything else: neither a set status nor an empty answer brings
        // the row back.
        QVERIFY(!AskRules::statusRowDue(false, QStringLiteral("Searching…"), empty));
        QCOMPARE(AskRules::statusText(std::nullopt), QString::fromUtf8("Reading your meetings\u2026"));
    }

    // An offer needs four list lines or 900 characters; the 899 and 900 rows have only three list
    // lines, so length alone decides them. hasCanvas gives the answer a canvas id, while exists
    // says whether that canvas is still there.
    void canvasOffer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasCanvas");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("making");
        QTest::addColumn<bool>("last");
        QTest::addColumn<int>("expected");
        using O = AskRules::CanvasOffer;
        QTest::newRow("four list lines") << listAnswer(4) << false << false << false << false << int(O::Offer);
        QTest::newRow("three lines, 899 chars") << listAnswer(3, 899) << false << false << false << false << int(O::None);
        QTest::newRow("three lines, 900 chars") << listAnswer(3, 900) << false << false << false << false << int(O::Offer);
        // The same text as the first row, and the answer ends the conversation in both, so the
        // last flag alone turns the offer off.
        QTest::newRow("being written") << listAnswer(4) << false << false << false << true << int(O::None);
        QTest::newRow("making") << listAnswer(4) << false << false << true << false << int(O::Making);
        QTest::newRow("made") << listAnswer(4) << true << true << false << false << int(O::Open);
        // An answer that once had a canvas gets the offer again after the canvas is gone, though
        // its text is too short to earn one.
        QTest::newRow("short, canvas deleted") << "short" << true << false << false << false << int(O::Offer);
        QTest::newRow("short, no canvas") << "short" << false << false << false << false << int(O::None);
    }
    void canvasOffer() {
        QFETCH(int, expected);
        QFETCH(QString, text);
        QFETCH(bool, hasCanvas);
        QFETCH(bool, exists);
        QFETCH(bool, making);
        QFETCH(bool, last);
        ChatLine answer = line(Role::Assistant, text);
        if (hasCanvas)
            answer.canvasID = JSON::newUUID();
        // The vector holds a copy of the answer, so the canvas id must be set before this line for
        // both to carry it.
        const std::vector<ChatLine> c{line(Role::User, "q"), answer};
        QCOMPARE(int(AskRules::canvasOffer(answer, c, last, exists, making)), expected);
    }

    void chipTexts_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        using K = ChatAttachment::Kind;
        using S = ChatAttachment::Status;
        QTest::newRow("audio") << int(K::Audio) << int(S::Processing) << QString::fromUtf8("Transcribing\u2026");
        QTest::newRow("video") << int(K::Video) << int(S::Processing) << QString::fromUtf8("Transcribing\u2026");
        QTest::newRow("image") << int(K::Image) << int(S::Processing) << QString::fromUtf8("Reading\u2026");
        QTest::newRow("document") << int(K::Document) << int(S::Processing) << QString::fromUtf8("Reading\u2026");
        QTest::newRow("ready") << int(K::Text) << int(S::Ready) << QString();
    }
    void chipTexts() {
        QFETCH(QString, expected);
        QFETCH(int, kind);
        QFETCH(int, status);
        ChatAttachment a;
        a.name = QStringLiteral("clip.mp4");
        a.kind = ChatAttachment::Kind(kind);
        a.status = ChatAttachment::Status(status);
        QCOMPARE(AskRules::chipStatus(a), expected);
        // With no text yet, the tooltip falls back to the file's name, so this check must come
        // before text is filled in below.
        QCOMPARE(AskRules::chipTooltip(a), QStringLiteral("clip.mp4"));
        QCOMPARE(AskRules::chipError(a), QStringLiteral("Couldn't read"));
        // 500 characters of text replace the name and are cut to 400.
        a.text = QString(500, QLatin1Char('t'));
        QCOMPARE(AskRules::chipTooltip(a).size(), 400);
    }
};

} // namespace tst_askrules

using tst_askrules::TestAskRules;
DODUVADIV_TEST_GUILESS_MAIN(TestAskRules)
#include "tst_askrules.moc"
