// The quiz question record and its JSON, which briefings carry as their prep quiz.
#include "support/TestMain.h"
#include "quiz/Quiz.h"

#include "base/Error.h"
#include "base/JSON.h"

#include <QJsonArray>
#include <QTest>

using namespace doduvadiv;

class TestQuiz : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void questionJSON() {
        const Quiz::Question choice(Quiz::Kind::Choice, "sla", "SLA", "Service level agreement",
                                    {"Service level agreement", "Sales lead", "Ship later", "Single login"}, 0,
                                    std::nullopt);
        QVERIFY(JSON::isUUID(choice.id) && choice.id == choice.id.toUpper());
        QVERIFY(!choice.isPrep());
        const QJsonObject o = choice.toJson();
        QCOMPARE(QStringList(o.keys()), (QStringList{"correct", "id", "key", "kind", "meaning", "options", "term"}));
        QCOMPARE(o.value("kind").toString(), QStringLiteral("choice"));
        QCOMPARE(Quiz::Question::fromJson(o), choice);

        const Quiz::Question prep(Quiz::Kind::Explain, "prep:evt:1", "Pilot", "Two weeks", {}, 0,
                                  QStringLiteral("How long is the pilot?"));
        QVERIFY(prep.isPrep());
        QVERIFY(prep.id != choice.id);
        QCOMPARE(prep.toJson().value("kind").toString(), QStringLiteral("explain"));
        QCOMPARE(Quiz::Question::fromJson(prep.toJson()), prep);
    }

    void strictDecoding_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: removed
        for (const char *k : {"id", "kind", "key", "term", "meaning", "options", "correct"})
            QTest::addRow("without %s", k) << QString::fromLatin1(k) << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("unknown kind") << "kind" << QJsonValue("Choice");
        QTest::newRow("id not a UUID") << "id" << QJsonValue("abc");
        QTest::newRow("fractional index") << "correct" << QJsonValue(1.5);
        QTest::newRow("options not texts") << "options" << QJsonValue(QJsonArray{1, 2});
    }
    void strictDecoding() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject o = Quiz::Question(Quiz::Kind::Choice, "k", "t", "m", {"a"}, 0, std::nullopt).toJson();
        if (value.isUndefined())
            o.remove(key);
        else
            o.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(DecodeError, Quiz::Question::fromJson(o));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestQuiz)
#include "tst_quiz.moc"
