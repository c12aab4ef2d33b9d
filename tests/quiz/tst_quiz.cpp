// The quiz records and their JSON (questions, which briefings carry as their
// prep quiz; progress, rounds, grades) and the two quiz files on disk.
#include "support/TestMain.h"
#include "quiz/Quiz.h"
#include "quiz/QuizFixtures.h"
#include "quiz/QuizStore.h"

#include "base/Error.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "llm/JSONExtract.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>
#include <QTimeZone>

#include <limits>

using namespace doduvadiv;
using namespace doduvadiv::test::quiz;

// Checks the quiz records by pushing known values through them, and the two stores by saving,
// reading the raw file and loading it again, so the bytes on disk and the value read back are held
// separately. Each file test works in its own TestEnv. Cases that differ only in data sit in a
// _data slot, which Qt Test runs before the slot of the same name to fill the QFETCH calls row by
// row. Progress must be a metatype because those rows carry it.
Q_DECLARE_METATYPE(doduvadiv::Quiz::Progress)


class TestQuiz : public QObject {
    Q_OBJECT

private Q_SLOTS:

    void progressRecord_data() {
        QTest::addColumn<Quiz::Progress>("before");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<Quiz::Progress>("after");
        QTest::newRow("right, wrong, right") << Quiz::Progress() << QList<bool>{true, false, true} << progress(3, 2, 1, day(5));
        // From 7 tries, 6 right and a streak of 5, one wrong answer gives 8, 6 and 0. The missing
        // text from before stays, as record is told only whether the answer was right and when it
        // came.
        QTest::newRow("a miss ends a streak of 5, counts the try")
            << progress(7, 6, 5, day(1), QStringLiteral("kept")) << QList<bool>{false}
            << progress(8, 6, 0, day(5), QStringLiteral("kept"));
        QTest::newRow("third right in a row is ready") << progress(4, 2, 2, day(1)) << QList<bool>{true} << progress(5, 3, 3, day(5));
    }
    void progressRecord() {
        QFETCH(Quiz::Progress, before);
        QFETCH(QList<bool>, answers);
        QFETCH(Quiz::Progress, after);
        for (bool right : answers)
            before.record(right, day(5));
        QCOMPARE(before, after);
        // The rows end with streaks of 1, 0 and 3, so ready is tested on both sides of its
        // threshold.
        QCOMPARE(before.ready(), after.streak >= 3);
    }

    void roundCounts() {
        const Quiz::Round two(day(2), Quiz::Mode::Choice,
                              {answer("a", true), answer("b", false), answer("c", true)});
        QCOMPARE(two.right(), 2);
        // 2 of 3 is 66.67 %, so 66 shows that the share is cut to a whole number and not rounded.
        QCOMPARE(two.percent(), 66);
        QVERIFY(!two.isPrep());
        const Quiz::Round empty(day(2), Quiz::Mode::Mixed, {}, QStringLiteral("evt"), QStringLiteral("Sync"));
        // A round without answers must give 0 instead of dividing by zero.
        QCOMPARE(empty.percent(), 0);
        QVERIFY(empty.isPrep());
        QVERIFY(empty.id != two.id && JSON::isUUID(empty.id) && empty.id == empty.id.toUpper());
    }

    // The written form: pretty, sorted keys, absent optionals left out,
    // whole-second UTC dates, upper-case UUIDs; and it reads back equal.
    void filesRoundTrip() {
        test::TestEnv env;
        const QuizStore store(env.path("quiz.json"));
        QVERIFY(store.load().empty()); // missing
        // The data reaches the edges of the format: a date with 700 ms, an empty key, which is
        // legal and sorts first, and entries that lack last, missing or both.
        Quiz::ProgressMap map{{"api", progress(3, 2, 1, QDateTime(QDate(2026, 3, 2), QTime(9, 15, 0, 700), Qt::UTC))},
                              {"", progress(0, 0, 0)},
                              {"sla", progress(1, 0, 0, std::nullopt, QStringLiteral("the penalty"))}};
        QVERIFY(store.save(map));
        // Comparing bytes also fixes the four-space indent and the closing line break, which a
        // comparison of parsed objects would let slip.
        QCOMPARE(env.readFile("quiz.json"), QByteArray(R"({
    "": {
        "attempts": 0,
        "correct": 0,
        "streak": 0
    },
    "api": {
        "attempts": 3,
        "correct": 2,
        "last": "2026-03-02T09:15:00Z",
        "streak": 1
    },
    "sla": {
        "attempts": 1,
        "correct": 0,
        "missing": "the penalty",
        "streak": 0
    }
}
)"));
        // Saving cut the 700 ms off, so the expected map needs the same cut before the comparison:
        // 09:00 plus 15 * 60 seconds is 09:15:00.
        map.at("api").last = day(2, 9).addSecs(15 * 60);
        QCOMPARE(store.load(), map);

        const QuizHistoryStore history(env.path("quiz-history.json"));
        const std::vector<Quiz::Round> rounds{
            Quiz::Round(day(1), Quiz::Mode::Explain,
                        {answer("a", true, Quiz::Kind::Explain, 85), answer("b", false, Quiz::Kind::Explain, 40, QStringLiteral("x"))}),
            Quiz::Round(day(2), Quiz::Mode::Mixed, {}, QStringLiteral("evt-1"), QStringLiteral("Pipeline"))};
        QVERIFY(history.save(rounds));
        QCOMPARE(history.load(), rounds);
        const QJsonObject first = QJsonDocument::fromJson(env.readFile("quiz-history.json")).array().at(0).toObject();
        // QJsonObject sorts its keys, so this shows which fields were written, not their order in
        // the file. The first round belongs to no event and must leave no trace of one.
        QCOMPARE(QStringList(first.keys()), (QStringList{"answers", "date", "id", "mode"}));
        QCOMPARE(first.value("date").toString(), QStringLiteral("2026-03-01T09:00:00Z"));
        QCOMPARE(first.value("answers").toArray().at(0).toObject().keys(), (QStringList{"key", "kind", "right", "score", "term"}));
    }

    // The progress file is written directly, byte for byte what Qt's indented
    // form of the same object is: key order, escapes, other scripts.
    void progressBytesAreQtsIndentedForm() {
        // Holds the characters JSON treats differently: quote, backslash, the short escapes, other
        // control characters, DEL, and text outside ASCII. The two lone surrogates are added as
        // QChar because valid UTF-8 can't express them.
        const QString odd = QString::fromUtf8("q\"uote \\ back\b\f\n\r\t\x01\x1f\x7f é 会議 \U0001F680 ") + QChar(0xD800) + "x" + QChar(0xDC00);
        // The keys pin the sort order to UTF-16 units: U+1F680 starts with the surrogate 0xD83D
        // and so comes before U+FFFD, although its code point is higher. The large count stays
        // below 2^53, so a double still holds it exactly. The dates cover a zone other than UTC,
        // where 23:30 in Tokyo is 14:30 UTC, and years that don't have four digits.
        Quiz::ProgressMap map{{"", progress(0, 0, 0)},
                              {odd, progress(1, 1, 1, day(2), odd)},
                              {QString::fromUtf8("\U0001F680"), progress(9007199254740000, 2, 3)},
                              {QString::fromUtf8("\uFFFD"), progress(1, 0, 0, day(3))},
                              {"Zeta", progress(1, 0, 0)},
                              {"alpha", progress(1, 0, 0, std::nullopt, QString())},
                              {"local time", progress(1, 0, 0, QDateTime(QDate(2026, 3, 2), QTime(23, 30), QTimeZone("Asia/Tokyo")))},
                              {"year 900", progress(1, 0, 0, QDateTime(QDate(900, 1, 2), QTime(3, 4, 5), Qt::UTC))},
                              {"year 12000", progress(1, 0, 0, QDateTime(QDate(12000, 1, 2), QTime(3, 4, 5), Qt::UTC))}};
        QJsonObject object;
        for (const auto &[key, p] : map)
            object.insert(key, p.toJson());
        // The expected bytes go through Progress::toJson, so encode has to follow every change
        // made there: a field added to one alone fails here.
        QCOMPARE(QuizStore::encode(map), QJsonDocument(object).toJson(QJsonDocument::Indented));
        QCOMPARE(QuizStore::encode({}), QJsonDocument(QJsonObject()).toJson(QJsonDocument::Indented));
    }

    void historyKeepsNewest200() {
        test::TestEnv env;
        std::vector<Quiz::Round> rounds;
        // Each round is one second later than the one before and has its own key, so no two of the
        // 205 can be mistaken for each other.
        for (int i = 1; i <= 205; ++i)
            rounds.push_back(Quiz::Round(day(1).addSecs(i), Quiz::Mode::Choice, {answer(QString::number(i), true)}));
        const QuizHistoryStore store(env.path("quiz-history.json"));
        QVERIFY(store.save(rounds));
        const std::vector<Quiz::Round> loaded = store.load();
        QCOMPARE(loaded.size(), size_t(200));
        // 205 - 200 leaves out the five oldest, so the first one loaded is index 5 and the last is
        // index 204, still oldest first.
        QCOMPARE(loaded.front(), rounds[5]);
        QCOMPARE(loaded.back(), rounds[204]);
    }

    // A damaged file loads empty; the next save keeps it aside, never over it.
    void damagedFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // Both templates are valid once %1 is filled in, and each history row spoils one thing, so
        // a refusal can have no other cause. The rows copy a template before calling replace,
        // which changes the array in place.
        const QByteArray round = R"({"id":"6F1D7D0A-6A0B-4C43-9F5E-6C1E4E1B2A11","date":"2026-03-02T09:15:00Z","mode":"mixed","answers":[%1]})";
        const QByteArray good = R"({"key":"k","term":"K","kind":"choice","right":true})";
        QTest::newRow("history: fractional second")
            << "quiz-history.json" << "[" + QByteArray(round).replace("09:15:00Z", "09:15:00.250Z").replace("%1", good) + "]";
        QTest::newRow("history: kind Choice")
            << "quiz-history.json" << "[" + QByteArray(round).replace("%1", QByteArray(good).replace("choice", "Choice")) + "]";
        QTest::newRow("history: unknown mode")
            << "quiz-history.json" << "[" + QByteArray(round).replace("mixed", "timed").replace("%1", good) + "]";
        // One bad element spoils the whole list: the valid round before the 7 must not be loaded
        // by itself, or the next save would drop the rest of the file.
        QTest::newRow("history: an element that is not a round")
            << "quiz-history.json" << "[" + QByteArray(round).replace("%1", good) + ", 7]";
        QTest::newRow("progress: negative count") << "quiz.json" << QByteArray(R"({"a":{"attempts":-1,"correct":0,"streak":0}})");
        QTest::newRow("progress: fractional count") << "quiz.json" << QByteArray(R"({"a":{"attempts":1.5,"correct":0,"streak":0}})");
        QTest::newRow("progress: missing streak") << "quiz.json" << QByteArray(R"({"a":{"attempts":1,"correct":0}})");
        QTest::newRow("progress: a list") << "quiz.json" << QByteArray("[]");
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end at once.
        QTest::newRow("progress: binary") << "quiz.json" << QByteArray("\x00\xff\xfe{", 4);
        // Larger than any file the app reads whole.
        QTest::newRow("progress: 50 MB") << "quiz.json" << QByteArray(50 * 1024 * 1024, ' ') + "{}";
    }
    void damagedFiles() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        test::TestEnv env;
        env.writeFile(name, bytes);
        const bool progressFile = name == "quiz.json";
        const QuizStore progressStore(env.path(name));
        const QuizHistoryStore historyStore(env.path(name));
        QVERIFY(progressFile ? progressStore.load().empty() : historyStore.load().empty());
        // The save must succeed in spite of the damage: an unreadable file is moved out of the way
        // and doesn't block new results.
        QVERIFY(progressFile ? progressStore.save({{"a", progress(1, 1, 1)}})
                             : historyStore.save({Quiz::Round(day(3), Quiz::Mode::Choice, {})}));
        const QStringList aside = keptAside(env, name);
        QCOMPARE(aside.size(), 1);
        // The copy must hold the old bytes exactly, which for the largest row means all 50 MB and
        // two more.
        QCOMPARE(env.readFile(aside.first()), bytes);
        QVERIFY(eventLog(env).contains(QStringLiteral("error: %1 was unreadable, kept as %2").arg(name, aside.first())));
        // The new file holds just the one record saved above, with nothing carried over from the
        // damaged one. The casts give both arms of the conditional the same type.
        QCOMPARE(progressFile ? qsizetype(progressStore.load().size()) : qsizetype(historyStore.load().size()), 1);
    }

    void manyKeys() {
        test::TestEnv env;
        Quiz::ProgressMap map;
        // 1 + i % 28 stays between 1 and 28, so each date exists in March. The counts need not
        // agree with each other: i = 3 gives 1 right answer but a streak of 3, and it must still
        // load unchanged.
        for (int i = 0; i < 10000; ++i)
            map.emplace(QStringLiteral("term %1").arg(i), progress(i, i / 2, i % 4, day(1 + i % 28)));
        const QuizStore store(env.path("quiz.json"));
        QVERIFY(store.save(map));
        QCOMPARE(store.load(), map);
    }

    void failedSaveIsLogged() {
        test::TestEnv env;
        // A plain file can't contain other files, so any path below it fails to open, whatever
        // rights the test runs with.
        env.writeFile("blocker", "a file where the folder would be");
        QVERIFY(!QuizStore(env.path("blocker/quiz.json")).save({{"a", progress(1, 1, 1)}}));
        // Saving an empty list still has to write a file, so it fails here too instead of counting
        // as nothing to do.
        QVERIFY(!QuizHistoryStore(env.path("blocker/quiz-history.json")).save({}));
        const QString log = eventLog(env);
        QVERIFY2(log.contains("error: couldn't save quiz.json: "), qPrintable(log));
        QVERIFY(log.contains("error: couldn't save quiz-history.json: "));
    }

    // Grades come from a model's reply, field by field.
    void gradeFromReply_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("missing"); // "-" for absent
        // The object is found between other text, and an explicit null counts the same as a
        // missing field.
        QTest::newRow("with prose and null missing")
            << "Here you go:\n{\"score\": 82, \"feedback\": \"Close.\", \"missing\": null}\nThanks" << true << 82 << "-";
        QTest::newRow("missing text") << R"({"score": 40, "feedback": "Half.", "missing": "the owner"})" << true << 40 << "the owner";
        QTest::newRow("score as text") << R"({"score": "75", "feedback": "ok"})" << true << 75 << "-";
        // Converting a double beyond the range of int is undefined in C++, so the score has to be
        // held to the limits before it is converted.
        QTest::newRow("huge score held to int") << R"({"score": 1e300, "feedback": "ok"})" << true
                                                << std::numeric_limits<int>::max() << "-";
        QTest::newRow("hugely negative") << R"({"score": -1e300, "feedback": "ok"})" << true
                                         << std::numeric_limits<int>::min() << "-";
        QTest::newRow("score high") << R"({"score": "high", "feedback": "ok"})" << false << 0 << "-";
        // NaN compares false with both limits, so holding the score to a range wouldn't catch it;
        // it needs a refusal of its own.
        QTest::newRow("score NaN") << R"({"score": "NaN", "feedback": "ok"})" << false << 0 << "-";
        QTest::newRow("no feedback") << R"({"score": 90})" << false << 0 << "-";
        // The optional field is lenient: a number there is dropped and the grade still reads,
        // while a bad score or absent feedback refuses the whole grade.
        QTest::newRow("missing not a text") << R"({"score": 90, "feedback": "ok", "missing": 3})" << true << 90 << "-";
    }
    void gradeFromReply() {
        QFETCH(QString, reply);
        QFETCH(bool, reads);
        QFETCH(int, score);
        QFETCH(QString, missing);
        // Throws the same error type for a reply that isn't an object as for a bad field, so
        // callers have a single type to catch.
        const auto decode = [](const QJsonValue &v) {
            if (!v.isObject())
                throw DecodeError("not an object");
            return Quiz::Grade::fromJson(v.toObject());
        };
        if (!reads) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, JSONExtract::decode<Quiz::Grade>(reply, "Grade", decode));
            return;
        }
        const Quiz::Grade g = JSONExtract::decode<Quiz::Grade>(reply, "Grade", decode);
        QCOMPARE(g.score, score);
        QCOMPARE(g.missing.value_or("-"), missing);
        // The pass mark is 70 and includes 70 itself.
        QVERIFY((Quiz::Grade{70, "", {}}.passed()));
        QVERIFY(!(Quiz::Grade{69, "", {}}.passed()));
    }
    void questionJSON() {
        const Quiz::Question choice(Quiz::Kind::Choice, "sla", "SLA", "Service level agreement",
                                    {"Service level agreement", "Sales lead", "Ship later", "Single login"}, 0,
                                    std::nullopt);
        QVERIFY(JSON::isUUID(choice.id) && choice.id == choice.id.toUpper());
        QVERIFY(!choice.isPrep());
        const QJsonObject o = choice.toJson();
        // The optional question text is absent, and it leaves no key behind, not even a null.
        QCOMPARE(QStringList(o.keys()), (QStringList{"correct", "id", "key", "kind", "meaning", "options", "term"}));
        QCOMPARE(o.value("kind").toString(), QStringLiteral("choice"));
        QCOMPARE(Quiz::Question::fromJson(o), choice);

        const Quiz::Question prep(Quiz::Kind::Explain, "prep:evt:1", "Pilot", "Two weeks", {}, 0,
                                  QStringLiteral("How long is the pilot?"));
        QVERIFY(prep.isPrep());
        QVERIFY(prep.id != choice.id);
        QCOMPARE(prep.toJson().value("kind").toString(), QStringLiteral("explain"));
        // Covers what the first question doesn't: an empty option list and a question text that is
        // present.
        QCOMPARE(Quiz::Question::fromJson(prep.toJson()), prep);
    }

    void strictDecoding_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: removed
        for (const char *k : {"id", "kind", "key", "term", "meaning", "options", "correct"})
            QTest::addRow("without %s", k) << QString::fromLatin1(k) << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("unknown kind") << "kind" << QJsonValue("Choice");
        QTest::newRow("id not a UUID") << "id" << QJsonValue("abc");
        // An index of 1.5 must be refused, not cut to 1, which would quietly mark another option
        // as the right one.
        QTest::newRow("fractional index") << "correct" << QJsonValue(1.5);
        QTest::newRow("options not texts") << "options" << QJsonValue(QJsonArray{1, 2});
    }
    void strictDecoding() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Starts from a question that reads well and changes a single field, so the error can come
        // only from that field.
        QJsonObject o = Quiz::Question(Quiz::Kind::Choice, "k", "t", "m", {"a"}, 0, std::nullopt).toJson();
        if (value.isUndefined())
            o.remove(key);
        else
            o.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(DecodeError, Quiz::Question::fromJson(o));
    }
};

// The class is defined in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below, after the definition.
DODUVADIV_TEST_GUILESS_MAIN(TestQuiz)
#include "tst_quiz.moc"
