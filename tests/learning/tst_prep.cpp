// Meeting prep: the quiz prompt and the parser of its reply, struggles from
// the quiz history, and the study-guide prompt. Prompts against files.
#include "support/TestMain.h"
#include "briefing/MeetingBriefing.h"
#include "learning/Prep.h"
#include "quiz/Golden.h"
#include "quiz/QuizFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;
namespace qf = doduvadiv::test::quiz;

namespace tst_prep {
// Follows meeting prep from a briefing to a quiz and on to study advice: the quiz prompt is built,
// the model's reply is parsed into questions, and missed answers become struggle lines that go
// into later prompts. The builders below make briefings, JSON replies and quiz rounds with just
// the fields a test varies. Keys of the form "prep:event:number" link the stages, since the parser
// writes them and struggles() uses them to tell prep questions from others. Prompts are compared
// with stored texts, replies and histories with rows.
MeetingBriefing briefing(const QString &text, std::optional<QString> talkingPoints = std::nullopt) {
    MeetingBriefing b("evt-9", "Acme renewal", qf::day(3), {}, text, qf::day(2), false);
    b.talkingPoints = std::move(talkingPoints);
    return b;
}

// The parser draws from the generator it is given, so a fixed seed makes each run give the same
// option order.
std::optional<std::vector<Quiz::Question>> parsed(const QString &reply, quint64 seed = 3) {
    Quiz::Random random(seed);
    return Prep::parse(reply, "evt-9", random);
}

QString reply(const QJsonArray &items) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"questions", items}}).toJson(QJsonDocument::Compact));
}

// Question and answer are inserted last, so they win over fields of the same name in extra.
QJsonObject item(const QString &question, const QString &answer, const QJsonObject &extra = {}) {
    QJsonObject o = extra;
    o.insert("question", question);
    o.insert("answer", answer);
    return o;
}

// The event id and the title are set together or not at all, which lets a row cover a round that
// isn't tied to a meeting.
Quiz::Round missRound(const QDateTime &date, const QList<Quiz::Answer> &answers,
                      std::optional<QString> title = std::nullopt) {
    return Quiz::Round(date, Quiz::Mode::Mixed, std::vector<Quiz::Answer>(answers.begin(), answers.end()),
                       title ? std::optional<QString>("evt") : std::nullopt, title);
}

// The answer is marked as wrong, and the default key has no "prep:" prefix, so it counts as an
// ordinary term unless a row passes another key.
Quiz::Answer miss(const QString &term, std::optional<QString> missing = std::nullopt, const QString &key = "k") {
    return Quiz::Answer{key, term, Quiz::Kind::Explain, false, std::nullopt, std::move(missing)};
}
} // namespace tst_prep
using namespace tst_prep;

class TestPrep : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quizPrompt() {
        QStringList struggles;
        for (int i = 1; i <= 9; ++i)
            struggles << QStringLiteral("struggle %1").arg(i);
        // The points differ from the briefing's own text, so the stored prompt shows which of the
        // two was sent.
        const QString points = "Talking points:\n- Price rise of 8%\n- Dana owns the SSO fix";
        DODUVADIV_COMPARE_GOLDEN(Prep::quizPrompt(briefing("not this", points), struggles), "learning/golden/prep-prompt.txt");
        // Empty talking points send the text; no struggles, no block.
        DODUVADIV_COMPARE_GOLDEN(Prep::quizPrompt(briefing("Briefing text", QString()), {}), "learning/golden/prep-prompt-plain.txt");
        // 9,000 characters of the material, counted as user-perceived characters.
        const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
        // A flag is one visible character but four UTF-16 units. With 8,999 letters before it, the
        // first flag is number 9,000 and must stay whole; the second flag and the y's are cut.
        const QString long_ = QString(8999, 'x') + flag + flag + QString(3000, 'y');
        const QString prompt = Prep::quizPrompt(briefing(long_), {});
        // The instructions must follow the first flag directly, which proves that nothing after it
        // was sent and that it wasn't split.
        QVERIFY(prompt.contains(QString(8999, 'x') + flag + "\n\n\nWrite 5"));
    }

    void parseItems() {
        // The JSON sits in a fence with prose on both sides, which the parser has to skip.
        const QString text = "Here is the quiz:\n```json\n" +
                             reply({item("  Who owns the SSO fix? ", "Dana", {{"type", "choice"}, {"topic", " SSO owner\n"},
                                                                              {"options", QJsonArray{"Ann", " Dana ", "Bo", "Cy"}}}),
                                    item("What is the rise?", "", {}),
                                    item(QString(60, 'q'), " Eight percent ", {{"topic", " \t "}}),
                                    item("When is go-live?", "May 1", {{"type", "choice"}, {"options", QJsonArray{"June", "July", "Aug", "Sep", "Oct"}}})}) +
                             "\n```\nGood luck!";
        const auto questions = parsed(text);
        QVERIFY(questions);
        // Four items were given; the one with an empty answer is dropped without harming the rest.
        QCOMPARE(questions->size(), size_t(3));
        const Quiz::Question &choice = questions->at(0);
        QCOMPARE(choice.kind, Quiz::Kind::Choice);
        QCOMPARE(choice.key, QStringLiteral("prep:evt-9:0"));
        QCOMPARE(choice.term, QStringLiteral("SSO owner"));
        QCOMPARE(choice.asked, QStringLiteral("Who owns the SSO fix?"));
        QCOMPARE(choice.meaning, QStringLiteral("Dana"));
        // Compared as sets because the order of the options depends on the generator. The check
        // below then makes sure that the index of the right option points at the answer.
        QCOMPARE(QSet<QString>(choice.options.begin(), choice.options.end()), (QSet<QString>{"Ann", "Dana", "Bo", "Cy"}));
        QCOMPARE(choice.options.at(choice.correct), QStringLiteral("Dana"));
        // The dropped item keeps its number: the next is 2.
        const Quiz::Question &own = questions->at(1);
        QCOMPARE(own.key, QStringLiteral("prep:evt-9:2"));
        QCOMPARE(own.kind, Quiz::Kind::Explain);
        // The topic is blank, so the term is taken from the question, cut from 60 to 40
        // characters.
        QCOMPARE(own.term, QString(40, 'q'));
        QCOMPARE(own.meaning, QStringLiteral("Eight percent"));
        QVERIFY(own.options.isEmpty());
        // The answer not among the options: the first three and the answer.
        const Quiz::Question &added = questions->at(2);
        // Five options came without the answer, so Sep and Oct are left out and May 1 is added as
        // the fourth.
        QCOMPARE(QSet<QString>(added.options.begin(), added.options.end()), (QSet<QString>{"June", "July", "Aug", "May 1"}));
        QCOMPARE(added.options.at(added.correct), QStringLiteral("May 1"));
        QVERIFY(added.isPrep() && own.isPrep());
    }

    void parseChoices_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("choice");
        QTest::addColumn<QStringList>("options"); // as a set
        // One option is left once the blank is gone. Adding the answer would make two, but the
        // question is asked openly instead.
        QTest::newRow("one usable option") << QJsonObject{{"type", "choice"}, {"options", QJsonArray{"A", "  "}}} << false << QStringList();
        // The type is compared with its case, so this is an open question although its options are
        // fine.
        QTest::newRow("Choice with a capital") << QJsonObject{{"type", "Choice"}, {"options", QJsonArray{"A", "B"}}} << false << QStringList();
        QTest::newRow("options as a text") << QJsonObject{{"type", "choice"}, {"options", "A, B, C"}} << false << QStringList();
        // A single entry that isn't text spoils the list, but the question survives as an open
        // one.
        QTest::newRow("options holding a number") << QJsonObject{{"type", "choice"}, {"options", QJsonArray{"A", 2, "C"}}} << false << QStringList();
        QTest::newRow("type not a text") << QJsonObject{{"type", 1}, {"options", QJsonArray{"A", "B"}}} << false << QStringList();
        // A and a are different options, while the second A disappears: four entries become three.
        QTest::newRow("exact duplicates collapse, case differs stays")
            << QJsonObject{{"type", "choice"}, {"options", QJsonArray{"A", "a", "A", "right"}}} << true << QStringList{"A", "a", "right"};
        // The cut to three options applies only when the answer is missing from them; here it is
        // present, so six remain.
        QTest::newRow("answer among six keeps all six")
            << QJsonObject{{"type", "choice"}, {"options", QJsonArray{"1", "2", "3", "4", "5", "right"}}} << true
            << QStringList{"1", "2", "3", "4", "5", "right"};
    }
    void parseChoices() {
        QFETCH(QJsonObject, extra);
        QFETCH(bool, choice);
        QFETCH(QStringList, options);
        const auto questions = parsed(reply({item("Q?", "right", extra)}));
        QVERIFY(questions);
        const Quiz::Question &q = questions->at(0);
        QCOMPARE(q.kind == Quiz::Kind::Choice, choice);
        QCOMPARE(QSet<QString>(q.options.begin(), q.options.end()), QSet<QString>(options.begin(), options.end()));
        // Sets hide repeats, so the size is compared too; a duplicate that got through would fail
        // here.
        QCOMPARE(q.options.size(), options.size());
        if (choice)
            QCOMPARE(q.options.at(q.correct), QStringLiteral("right"));
    }

    void parseUnusable_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("prose") << "I couldn't write a quiz from this briefing.";
        QTest::newRow("questions as an object") << R"({"questions": {"question": "Q?", "answer": "A"}})";
        QTest::newRow("empty list") << R"({"questions": []})";
        // Both items are dropped as blank, and having no question left counts as a failed reply
        // rather than as an empty quiz.
        QTest::newRow("every item blank") << reply({item(" ", "A"), item("Q", "\n")});
        // A missing answer voids the whole reply, valid first item included, whereas an answer
        // that is present but empty only drops its own item.
        QTest::newRow("an item without an answer") << R"({"questions": [{"question": "Q?", "answer": "A"}, {"question": "Q2"}]})";
        QTest::newRow("an item that is a text") << R"({"questions": [{"question": "Q?", "answer": "A"}, "Q2"]})";
        QTest::newRow("only a fence") << "```";
    }
    void parseUnusable() {
        QFETCH(QString, text);
        QVERIFY(!parsed(text));
    }

    // Seven items are read, whatever was dropped; ten thousand are no trouble.
    void parseManyItems() {
        // Items 0 to 6 are read. Item 0 is blank and not made up for by item 7, so six questions
        // remain and the last key ends in 6.
        QJsonArray items;
        items.append(item("", "dropped"));
        for (int i = 1; i < 10000; ++i)
            items.append(item(QStringLiteral("Q%1").arg(i), "A"));
        const auto questions = parsed(reply(items));
        QVERIFY(questions);
        QCOMPARE(questions->size(), size_t(6));
        QCOMPARE(questions->back().key, QStringLiteral("prep:evt-9:6"));
    }

    void struggles_data() {
        QTest::addColumn<std::vector<Quiz::Round>>("rounds");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QStringList>("lines");
        // Given oldest first, listed newest first.
        QTest::newRow("newest miss first")
            << std::vector<Quiz::Round>{missRound(qf::day(1), {miss("Old")}), missRound(qf::day(5), {miss("New")})} << qsizetype(8)
            << QStringList{"New", "Old"};
        // Spellings that differ only in case are one term. The newest is chosen by date, not by
        // place in the list: day 3 is in the middle and supplies "SLA".
        QTest::newRow("three misses, newest spelling")
            << std::vector<Quiz::Round>{missRound(qf::day(1), {miss("sla")}), missRound(qf::day(3), {miss("SLA")}),
                                        missRound(qf::day(2), {miss("Sla")})}
            << qsizetype(8) << QStringList{"SLA (missed 3 times)"};
        // A single miss gets no count, and the missing text is trimmed.
        QTest::newRow("missing text") << std::vector<Quiz::Round>{missRound(qf::day(1), {miss("SLA", QStringLiteral(" the penalty\n"))})}
                                      << qsizetype(8) << QStringList{"SLA (missed: the penalty)"};
        // A blank text still counts as a miss, hence the 2, but the explanation comes from the
        // older round.
        QTest::newRow("blank newest missing, older one shown")
            << std::vector<Quiz::Round>{missRound(qf::day(1), {miss("SLA", QStringLiteral("uptime"))}),
                                        missRound(qf::day(2), {miss("SLA", QStringLiteral("   "))})}
            << qsizetype(8) << QStringList{"SLA (missed 2 times) (missed: uptime)"};
        // Both answers come from the same round, yet only the one with a prep key is tagged with
        // the meeting's title.
        QTest::newRow("prep question with a title")
            << std::vector<Quiz::Round>{missRound(qf::day(1), {miss("Pilot", std::nullopt, "prep:evt:0"), miss("Glossary term")},
                                                  QStringLiteral("Acme renewal"))}
            << qsizetype(8) << QStringList{"Pilot [prep for Acme renewal]", "Glossary term"};
        QTest::newRow("prep key in a round without a title")
            << std::vector<Quiz::Round>{missRound(qf::day(1), {miss("Pilot", std::nullopt, "prep:evt:0")})} << qsizetype(8)
            << QStringList{"Pilot"};
        // The answer is right but carries a missing text, which must not turn it into a struggle.
        QTest::newRow("right answers never count")
            << std::vector<Quiz::Round>{missRound(qf::day(1), {Quiz::Answer{"k", "Fine", Quiz::Kind::Choice, true, {}, QStringLiteral("x")}})}
            << qsizetype(8) << QStringList{};
        // Misses within one round keep the order of their answers, and the limit cuts from the
        // end.
        QTest::newRow("limit") << std::vector<Quiz::Round>{missRound(qf::day(1), {miss("A"), miss("B"), miss("C")})} << qsizetype(2)
                               << QStringList{"A", "B"};
        QTest::newRow("limit 0") << std::vector<Quiz::Round>{missRound(qf::day(1), {miss("A")})} << qsizetype(0) << QStringList{};
    }
    void struggles() {
        QFETCH(std::vector<Quiz::Round>, rounds);
        QFETCH(qsizetype, limit);
        QFETCH(QStringList, lines);
        QCOMPARE(Prep::struggles(rounds, limit), lines);
    }

    void guidePrompt() {
        Quiz::Report report;
        report.overall = 60;
        report.answers = 15;
        report.rounds = 3;
        report.choice = 70;
        report.explain = 40;
        report.explainMatch = 72;
        // Starts with no change against before; the negative trend is tested further down.
        report.trend = 0;
        std::vector<TermEntry> terms{qf::entry("sla", "Service level agreement"), qf::entry("pilot deadline", "30 April"),
                                     qf::entry("sla2", "not the first")};
        // Once renamed, the first and third entries differ only in case, so the first struggle
        // fits both by name. Their meanings differ, so the stored prompt shows which was used.
        terms[0].term = "SLA";
        terms[1].term = "Pilot Deadline";
        terms[2].term = "sla";
        // The lines have the form struggles() returns, with counts and tags after the term, so a
        // term has to be recognised in front of them. The last one belongs to no entry.
        const QStringList struggles{"SLA (missed 3 times) (missed: the penalty)", "Pilot deadline [prep for Acme renewal]",
                                    "zzz (missed: x)"};
        DODUVADIV_COMPARE_GOLDEN(Prep::guidePrompt(report, struggles, terms), "learning/golden/guide-prompt.txt");
        // Without a report or struggles, the prompt has to be built from the terms alone.
        DODUVADIV_COMPARE_GOLDEN(Prep::guidePrompt(std::nullopt, {}, terms), "learning/golden/guide-prompt-empty.txt");
        report.trend = -12;
        // Both values are optional. Without a match score the sentence on their own words ends
        // after the share passed, and without a choice score the line on multiple choice
        // disappears.
        report.explainMatch.reset();
        report.choice.reset();
        const QString prompt = Prep::guidePrompt(report, {}, {});
        QVERIFY(prompt.contains("\nIn their own words: 40% passed.\nLately -12 points against before.\n"));
        QVERIFY(!prompt.contains("Multiple choice"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPrep)
#include "tst_prep.moc"
