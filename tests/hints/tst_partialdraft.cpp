/*
 * Checks how a suggested answer is read out of JSON that is still arriving, and how the growing
 * text is handed to a listener. `PartialDraft::strings` pulls the strings for one key from a
 * cut-off reply, and `PartialDraft::apply` uses such readings to fill a card. The table pins
 * single cuts and odd values, then whole replies are replayed at every length. The last two tests
 * cover `StreamingDraft`, which keeps the latest text and passes it on, first on one thread and
 * then across two.
 */
#include "support/TestMain.h"
#include "hints/PartialDraft.h"
#include "hints/StreamingDraft.h"
#include "records/SuggestedAnswer.h"

#include <QTest>
#include <QThread>

using namespace doduvadiv;

namespace {
// The key carries its own quotes, so the search matches the quoted name and not the bare word in
// surrounding prose.
const QString opener = QStringLiteral("\"opener\"");
const QString points = QStringLiteral("\"points\"");

// Replies as models write them, with escapes, non-string values and prose.
const QStringList replies = {
    QStringLiteral("{\"opener\": \"Shipped the \\\"billing\\\" fix\", \"points\": [\"QA signed off\", \"Rollout\\tat 10%\"], \"sources\": [\"Jira\"], \"complete\": true}"),
    QStringLiteral("Sure!\n```json\n{\n  \"opener\" : \"Line one\\nline two \\\\ done\",\n  \"points\" : [ ],\n  \"complete\": false\n}\n```"),
    QStringLiteral("{\"complete\": false, \"points\": [\"Ünïcödé 😀 point\", \"second\"], \"opener\": \"Emoji 😀 first\"}"),
    QStringLiteral("{\"opener\": null, \"points\": [1, \"two\", true, \"three\"]}"),
};
} // namespace

// Reading is a forward scan rather than a JSON parse, since a reply that is still being written
// isn't valid JSON. Several rows below therefore fix what the scan gives for values a parser would
// treat differently.
class TestPartialDraft : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strings_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unfinished");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no key") << opener << QStringLiteral("{\"points\": [\"a\"]}") << true << QStringList{};
        QTest::newRow("key without colon") << opener << QStringLiteral("{\"opener\"") << true << QStringList{};
        QTest::newRow("colon and nothing") << opener << QStringLiteral("{\"opener\":") << true << QStringList{};
        QTest::newRow("colon and blanks") << opener << QStringLiteral("{\"opener\":  \n") << true << QStringList{};
        QTest::newRow("closed opener") << opener << QStringLiteral("{\"opener\": \"Hello\", \"points\": [") << false
                                       << QStringList{QStringLiteral("Hello")};
        // This row and the next share one text. The flag alone decides whether a string without
        // its closing quote is returned, which suits an opener shown while it is typed but not a
        // half-written point.
        QTest::newRow("opener being written, allowed")
            << opener << QStringLiteral("{\"opener\": \"We shipped th") << true << QStringList{QStringLiteral("We shipped th")};
        QTest::newRow("opener being written, not allowed")
            << opener << QStringLiteral("{\"opener\": \"We shipped th") << false << QStringList{};
        QTest::newRow("points one closed one open")
            << points << QStringLiteral("{\"points\": [\"First\", \"Seco") << false << QStringList{QStringLiteral("First")};
        QTest::newRow("points one closed one open, allowed")
            << points << QStringLiteral("{\"points\": [\"First\", \"Seco") << true
            << QStringList{QStringLiteral("First"), QStringLiteral("Seco")};
        // The closing bracket ends the reading, so "x" from the following key isn't taken for a
        // point.
        QTest::newRow("empty array") << points << QStringLiteral("{\"points\": [], \"sources\": [\"x\"]}") << true
                                     << QStringList{};
        QTest::newRow("escapes") << opener << QStringLiteral("{\"opener\": \"a\\nb\\tc\\\"d\\\\e\\/f\\u00e9\"}") << false
                                 << QStringList{QStringLiteral("a\nb\tc\"d\\e/fu00e9")};
        // A lone backslash at the cut is half an escape. Showing it would put a character on
        // screen that the next piece takes back.
        QTest::newRow("trailing backslash dropped") << opener << QStringLiteral("{\"opener\": \"abc\\") << true
                                                    << QStringList{QStringLiteral("abc")};
        QTest::newRow("non-array stops after one string")
            << opener << QStringLiteral("{\"opener\": \"one\", \"two\": \"x\"}") << true << QStringList{QStringLiteral("one")};
        // null has no quote, so the scan runs on to the next string it meets, which is the name of
        // the following key. In the next row a closing brace comes first, and the result is empty.
        QTest::newRow("null value reads the next string")
            << opener << QStringLiteral("{\"opener\": null, \"points\": [\"p\"]}") << true << QStringList{QStringLiteral("points")};
        QTest::newRow("number value stops at the brace") << opener << QStringLiteral("{\"opener\": 42}") << true
                                                         << QStringList{};
        // The first match is the value of "x". The scan goes on from there to the next colon, the
        // one after "y", and so reads "wrong"; it doesn't look for a later match.
        QTest::newRow("key found first inside an earlier value")
            << opener << QStringLiteral("{\"x\": \"opener\", \"y\": \"wrong\", \"opener\": \"real\"}") << true
            << QStringList{QStringLiteral("wrong")};
        QTest::newRow("case-sensitive key") << opener << QStringLiteral("{\"Opener\": \"no\"}") << true << QStringList{};
        QTest::newRow("strings in an array skip other values")
            << points << QStringLiteral("{\"points\": [1, \"two\", true, \"three\"]}") << true
            << QStringList{QStringLiteral("two"), QStringLiteral("three")};
    }
    void strings() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, unfinished);
        QFETCH(QStringList, expected);
        QCOMPARE(PartialDraft::strings(key, text, unfinished), expected);
    }

    // Every prefix of real replies is read without a crash, the opener grows
    // as the reply grows, and the full reply gives the finished values.
    void everyPrefixOfAReply() {
        // The replies cover different risks: escapes, a code fence with an empty array, points
        // ahead of the opener, emoji, and values that aren't strings.
        for (const QString &reply : replies) {
            QString lastOpener;
            // Runs from 0 to the full size inclusive, so the empty text and the complete reply are
            // both read.
            for (qsizetype n = 0; n <= reply.size(); ++n) {
                // `left` counts UTF-16 units, so some prefixes end between the two halves of an
                // emoji. That is what the surrogate check further down is for.
                const QString prefix = reply.left(n);
                // A fresh card for every prefix, so nothing found in a shorter one can hide a
                // failure in this one.
                SuggestedAnswer card;
                PartialDraft::apply(prefix, card);
                const QStringList finished = PartialDraft::strings(points, prefix, false);
                // Points are shown once closed, so the card must agree with a reading that
                // disallows unfinished strings.
                QCOMPARE(card.points, finished);
                for (const QString &p : finished)
                    QVERIFY(!p.contains(QChar(0xFFFD)));
                if (!card.opener.isEmpty()) {
                    // Text already shown may grow but never change. With "Line one\nline two", the
                    // cut right after the backslash still gives "Line one", and the next prefix
                    // adds the newline.
                    QVERIFY2(card.opener.startsWith(lastOpener) || lastOpener.isEmpty(),
                             qPrintable(prefix));
                    lastOpener = card.opener;
                }
                // no half surrogate pair is ever shown
                if (!card.opener.isEmpty())
                    QVERIFY(!card.opener.back().isHighSurrogate());
            }
        }
        SuggestedAnswer card;
        PartialDraft::apply(replies[0], card);
        QCOMPARE(card.opener, QStringLiteral("Shipped the \"billing\" fix"));
        QCOMPARE(card.points, (QStringList{QStringLiteral("QA signed off"), QStringLiteral("Rollout\tat 10%")}));
        // The assignment inside the call empties the card first and then passes that same card on,
        // so values from the first reply can't satisfy the checks below.
        PartialDraft::apply(replies[2], card = SuggestedAnswer());
        QCOMPARE(card.opener, QStringLiteral("Emoji 😀 first"));
        QCOMPARE(card.points.size(), 2);
    }

    // The opener shows as soon as its first characters arrive.
    void openerShowsBeforeTheJsonCloses() {
        const QString reply = replies[0];
        const qsizetype start = reply.indexOf(QStringLiteral("Shipped"));
        SuggestedAnswer card;
        // Cuts the reply after "Ship", four characters into the value and before the points key
        // has appeared.
        PartialDraft::apply(reply.left(start + 4), card);
        QCOMPARE(card.opener, QStringLiteral("Ship"));
        QVERIFY(card.points.isEmpty());
    }

    // An opener already on the card is replaced only when a new one is found, whereas the old
    // points give way to those just read. Without this, an opener could vanish while a reply that
    // starts with its points is arriving.
    void applyKeepsTheOpenerWhenNoneIsFound() {
        SuggestedAnswer card;
        card.opener = QStringLiteral("kept");
        card.points = {QStringLiteral("old")};
        PartialDraft::apply(QStringLiteral("{\"points\": [\"new\"]}"), card);
        QCOMPARE(card.opener, QStringLiteral("kept"));
        QCOMPARE(card.points, QStringList{QStringLiteral("new")});
    }

    void streamingDraftBuffersUntilAttached() {
        StreamingDraft draft;
        QStringList seen;
        draft.store(QStringLiteral("a"));
        draft.store(QStringLiteral("ab"));
        // Just the latest text is kept while nobody listens, so attaching delivers "ab" at once
        // and "a" is never seen. Each store carries the whole text so far, so nothing is lost by
        // that.
        draft.attach([&](const QString &t) { seen.append(t); });
        QCOMPARE(seen, QStringList{QStringLiteral("ab")});
        draft.store(QStringLiteral("abc"));
        QCOMPARE(seen, (QStringList{QStringLiteral("ab"), QStringLiteral("abc")}));
        draft.detach();
        // After a detach the text is still stored and readable through `text()`, but the listener
        // isn't called, so `seen` stays at two entries.
        draft.store(QStringLiteral("abcd"));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(draft.text(), QStringLiteral("abcd"));

        StreamingDraft empty;
        bool called = false;
        // With nothing stored yet, attaching must not call the listener with an empty text.
        empty.attach([&](const QString &) { called = true; });
        QVERIFY(!called);
    }

    // Pieces stored from another thread while the listener is attached: the
    // listener sees every piece after the attach, the last one last.
    void streamingDraftAcrossThreads() {
        StreamingDraft draft;
        std::mutex lock;
        QStringList seen;
        QThread *writer = QThread::create([&] {
            for (int i = 1; i <= 2000; ++i)
                draft.store(QString::number(i));
        });
        // The writer starts before the attach on purpose, so the attach can fall before, between
        // or after the stores. How many pieces are seen varies from run to run and isn't checked.
        writer->start();
        draft.attach([&](const QString &t) {
            // The listener can be called on the writer's thread as well as during the attach, so
            // `seen` needs its own lock.
            std::lock_guard<std::mutex> g(lock);
            seen.append(t);
        });
        // The thread must have ended before it is deleted, and the join also makes the last store
        // visible to the checks that follow.
        writer->wait();
        delete writer;
        QCOMPARE(draft.text(), QStringLiteral("2000"));
        std::lock_guard<std::mutex> g(lock);
        QVERIFY(!seen.isEmpty());
        // Holds for every timing: if the attach came after the last store it handed over 2000
        // itself, otherwise that store did.
        QVERIFY(seen.contains(QStringLiteral("2000")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPartialDraft)
#include "tst_partialdraft.moc"
