// Ratings of Ask answers: the lessons taken from down-votes, their prompt
// block, and the file they live in.
#include "support/TestMain.h"
#include "learning/AnswerFeedback.h"
#include "base/EventLog.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace {
using Reason = AnswerFeedback::Reason;
using Rating = AnswerFeedback::Rating;

// These two sentences are compared as whole strings, so a change to the lesson wording in
// AnswerFeedback has to be repeated here, down to the punctuation.
const QString tooLong = QStringLiteral("Answers were too long: keep them short and lead with the answer.");
const QString wrongFacts =
    QStringLiteral("Answers had wrong facts: say what you're unsure of instead of guessing, and name sources.");

// The minute must stay within 0 to 59, since QTime is invalid outside that range. The rows below
// only depend on which minute is larger, because later means newer.
QDateTime at(int minute) { return QDateTime(QDate(2026, 3, 1), QTime(9, minute), Qt::UTC); }

// The note and the reason are separate optionals: a vote may carry either, both or neither, and
// lessons() has to cope with each mix.
AnswerFeedback down(int minute, std::optional<Reason> reason, std::optional<QString> note = std::nullopt,
                    const QString &question = QStringLiteral("q")) {
    return AnswerFeedback(Rating::Down, reason, std::move(note), at(minute), question);
}
} // namespace

class TestAnswerFeedback : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    // Each row gives votes, a limit and the exact list expected back, so the order of the lessons
    // is checked as well as their text.
    void lessons_data() {
        QTest::addColumn<std::vector<AnswerFeedback>>("feedback");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        const QString q120 = QString(120, QLatin1Char('q'));
        const QString n300 = QString(300, QLatin1Char('n'));

        // The note on an up-vote is ignored: praise gives nothing to correct.
        QTest::newRow("only up-votes") << std::vector{AnswerFeedback(Rating::Up, std::nullopt, QStringLiteral("great"), at(1), "q")}
                                       << 6 << QStringList();
        QTest::newRow("one reason named three times")
            << std::vector{down(1, Reason::TooLong), down(2, Reason::TooLong), down(3, Reason::TooLong)} << 6
            << QStringList{tooLong};
        // Other has no sentence of its own, so such a vote counts only through its note, and a
        // note of nothing but white space counts as none.
        QTest::newRow("other without a note, or a blank one")
            << std::vector{down(1, Reason::Other), down(2, Reason::Other, QStringLiteral("  \n "))} << 6 << QStringList();
        QTest::newRow("note only") << std::vector{down(1, std::nullopt, QStringLiteral(" use tables \n"), "Pricing?")} << 6
                                   << QStringList{"On \"Pricing?\" they said: use tables"};
        // One vote can give two lessons. The general sentence for the reason comes before the
        // quoted note.
        QTest::newRow("reason first, then the note")
            << std::vector{down(1, Reason::WrongFacts, QStringLiteral("wrong date"), "When?")} << 6
            << QStringList{wrongFacts, "On \"When?\" they said: wrong date"};
        // The limit counts lessons, not votes: this single vote would give two, and a limit of 1
        // keeps the reason and drops the note.
        QTest::newRow("limit stops inside an entry")
            << std::vector{down(1, Reason::WrongFacts, QStringLiteral("wrong date"), "When?")} << 1 << QStringList{wrongFacts};
        // The note is trimmed before it is cut. With the two leading blanks counted, only 238
        // letters would fit into the 240; the expected text has all 240. The question is cut
        // separately, from 120 to 80.
        QTest::newRow("question and note cut")
            << std::vector{down(1, std::nullopt, QStringLiteral("  ") + n300, q120)} << 6
            << QStringList{"On \"" + q120.left(80) + "\" they said: " + n300.left(240)};
        // Duplicates are found although the dates differ (minutes 1 and 2), so the lesson's text
        // decides and not the vote as a whole.
        QTest::newRow("same note twice") << std::vector{down(1, std::nullopt, QStringLiteral("x"), "a"), down(2, std::nullopt, QStringLiteral("x"), "a")}
                                         << 6 << QStringList{"On \"a\" they said: x"};
        // Both votes at minute 5 come before the one at minute 1, and the limit of 2 then drops
        // "old". "first" stays ahead of "second", so the sort by date must be stable.
        QTest::newRow("newest first, equal dates in stored order")
            << std::vector{down(1, std::nullopt, QStringLiteral("old")), down(5, std::nullopt, QStringLiteral("first")),
                           down(5, std::nullopt, QStringLiteral("second"))}
            << 2 << QStringList{"On \"q\" they said: first", "On \"q\" they said: second"};
    }
    void lessons() {
        QFETCH(std::vector<AnswerFeedback>, feedback);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        QCOMPARE(AnswerFeedback::lessons(feedback, limit), expected);
    }

    // With no lessons there is no heading either, so a prompt gains nothing from an empty list.
    // Otherwise each lesson becomes one "- " line and the block ends with a line break.
    void promptBlock() {
        QCOMPARE(AnswerFeedback::promptBlock({}), QString());
        QCOMPARE(AnswerFeedback::promptBlock({"a", "b"}),
                 QStringLiteral("WHAT THIS USER HAS ASKED FOR IN EARLIER ANSWERS (follow it):\n- a\n- b\n"));
    }

    // The emoji is the 200th character but takes four UTF-16 units, so the kept question has a
    // QString size of 203. A cut at 200 units would split the emoji and leave half a surrogate
    // pair.
    void questionCutAtConstruction() {
        // Cut in characters: an emoji with a skin tone is one.
        const QString question = QString(199, QLatin1Char('x')) + QStringLiteral("👍🏽") + QString(50, QLatin1Char('y'));
        const AnswerFeedback f(Rating::Down, std::nullopt, std::nullopt, at(1), question);
        QCOMPARE(f.question, QString(199, QLatin1Char('x')) + QStringLiteral("👍🏽"));
    }

    // A missing file loads as an empty list, which the first check relies on. Of 250 votes the
    // first 50 are dropped on saving, so the loaded list starts at q50 and keeps its stored order.
    void fileRoundTripKeepsTheLast200() {
        const AnswerFeedbackStore store(env.path("answer-feedback.json"));
        QVERIFY(store.load().empty());
        std::vector<AnswerFeedback> all;
        // Odd numbers are up-votes without a reason, and only multiples of 3 have a note, so the
        // round trip covers votes with and without each optional field.
        for (int i = 0; i < 250; ++i)
            all.push_back(AnswerFeedback(i % 2 ? Rating::Up : Rating::Down, i % 2 ? std::nullopt : std::optional(Reason::TooLong),
                                         i % 3 ? std::nullopt : std::optional(QStringLiteral("n%1").arg(i)),
                                         at(0).addSecs(i), QStringLiteral("q%1").arg(i)));
        QVERIFY(store.save(all));
        const std::vector<AnswerFeedback> loaded = store.load();
        QCOMPARE(loaded, std::vector<AnswerFeedback>(all.begin() + 50, all.end()));

        // Keys as the file format names them; absent options left out; sorted and pretty.
        const QByteArray bytes = env.readFile("answer-feedback.json");
        // Index 3 in the file is vote 53, because 50 were dropped. It is odd and not a multiple of
        // 3, so it has neither reason nor note and only three keys remain. Its date is 53 seconds
        // after 09:00.
        const QJsonArray array = QJsonDocument::fromJson(bytes).array();
        QCOMPARE(array.at(3).toObject().keys(), QStringList({"date", "question", "rating"}));
        QCOMPARE(array.at(3).toObject().value("date").toString(), QStringLiteral("2026-03-01T09:00:53Z"));
        QVERIFY(bytes.contains("\n    {"));
    }

    // One bad record rejects the whole file: in the first row the valid vote "a" is not loaded
    // either.
    void unreadableFileLoadsEmptyAndIsKeptAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown rating")
            << QByteArray(R"([{"rating":"up","date":"2026-03-01T09:00:00Z","question":"a"},{"rating":"meh","date":"2026-03-01T09:00:00Z","question":"b"}])");
        QTest::newRow("unknown reason") << QByteArray(R"([{"rating":"down","reason":"rude","date":"2026-03-01T09:00:00Z","question":"a"}])");
        QTest::newRow("no question") << QByteArray(R"([{"rating":"down","date":"2026-03-01T09:00:00Z"}])");
        QTest::newRow("not JSON") << QByteArray("[{");
    }
    void unreadableFileLoadsEmptyAndIsKeptAside() {
        QFETCH(QByteArray, bytes);
        // Each row gets a folder named after its tag, so the count of files kept aside below isn't
        // raised by another row.
        const QString dir = QStringLiteral("aside-") + QTest::currentDataTag();
        env.writeFile(dir + "/answer-feedback.json", bytes);
        const AnswerFeedbackStore store(env.path(dir + "/answer-feedback.json"));
        QVERIFY(store.load().empty());
        // The save must not destroy what couldn't be read: afterwards the old bytes are in a file
        // with the "unreadable-" suffix, unchanged, and the normal name holds the one new vote.
        QVERIFY(store.save({down(1, Reason::TooLong)}));
        const QStringList kept = QDir(env.path(dir)).entryList({"answer-feedback.json.unreadable-*"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(env.readFile(dir + "/" + kept.first()), bytes);
        QCOMPARE(store.load().size(), size_t(1));
    }

    // A failed save returns false and also leaves a line in the event log.
    void failedSaveIsLogged() {
        // A file where the folder should be: nothing can be written.
        env.writeFile("blocker", "not a folder");
        const AnswerFeedbackStore store(env.path("blocker/answer-feedback.json"));
        QVERIFY(!store.save({down(1, Reason::TooLong)}));
        // The log is flushed first, so that the line is in events.log before the file is read.
        EventLog::shared()->flush();
        QVERIFY(env.readFile("events.log").contains("error: couldn't save answer-feedback.json: "));
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the moc file included
// after this line has to carry this file's name.
DODUVADIV_TEST_GUILESS_MAIN(TestAnswerFeedback)
#include "tst_answerfeedback.moc"
