// Prep quizzes, answers, rounds, the study guide and grading of a real app
// model: its files on the disk, the real chat-completions client on a
// loopback model.
#include "support/TestMain.h"
#include "support/AfterCallRig.h"
#include "model/AppModel.h"

#include "base/Async.h"
#include "learning/StudyGuide.h"
#include "quiz/QuizStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_prepractice {

// Searched for in request bodies to tell a quiz request from one for the briefing text. If the
// prompt is reworded, this has to follow, or the quiz request would get plain text that cannot be
// read as questions.
const QByteArray quizPrompt = "check they're ready for their meeting"; // in the prep quiz prompt
const QByteArray gradePrompt = "Grade";

// Builds explain questions numbered from 0, so prepReply(2) holds "Q0?" with "A0" and "Q1?" with
// "A1".
QString prepReply(int questions) {
    QJsonArray items;
    for (int i = 0; i < questions; ++i)
        items.append(QJsonObject{{"type", "explain"}, {"question", QStringLiteral("Q%1?").arg(i)},
                                 {"answer", QStringLiteral("A%1").arg(i)}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"questions", items}}).toJson(QJsonDocument::Compact));
}

// Leaves the quiz unset, so a quiz found on the briefing later must have been written during the
// test.
MeetingBriefing briefing(const QString &id, const QString &title) {
    return MeetingBriefing(id, title, QDateTime::currentDateTimeUtc().addSecs(3600), {}, QStringLiteral("Know the numbers."),
                           QDateTime::currentDateTimeUtc(), false);
}

// Kind, score and missing text keep their defaults; the tests here depend on the key, the term and
// whether the answer was right.
Quiz::Answer answer(const QString &term, bool right) {
    Quiz::Answer a;
    a.key = term.toLower();
    a.term = term;
    a.right = right;
    return a;
}

TermEntry entry(const QString &term) {
    TermEntry e;
    e.key = term.toLower();
    e.term = term;
    e.explanation = QStringLiteral("what ") + term + QStringLiteral(" is");
    return e;
}

// Whole seconds, as the files keep dates.
QDateTime wholeSecond() {
    // The clock is read once, so the milliseconds taken off belong to the same moment. A time of
    // 12:00:05.734 becomes 12:00:05.000.
    const QDateTime t = QDateTime::currentDateTimeUtc();
    return t.addMSecs(-t.time().msec());
}

struct Rig {
    // Rounds stamped with this clock are compared with the same rounds loaded from disk; a
    // fraction of a second would be lost in the file and make them differ.
    AfterCallRig app{wholeSecond()};
    std::function<ScriptedResponse(const ReceivedRequest &)> model = [](const ReceivedRequest &) {
        return chatCompletionsReply(prepReply(3));
    };
    PrepPractice *practice = nullptr;
    Rig() {
        // Calls whatever model holds when the request arrives, so tests can swap it at any time.
        // This model is the scripted reply, while app.model is the app's own. The captured pointer
        // means the rig must stay where it was built.
        app.llm.setHandler([this](const ReceivedRequest &r) { return model(r); });
        practice = app.build().practice();
    }
    Briefings *briefings() const { return app.model->briefings(); }
    int requests() const { return int(app.llm.requests().size()); }
};

class TestPrepPractice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writingAPrepQuiz_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("meanwhile"); // "", "removed", "replaced"
        QTest::addColumn<int>("questions");     // 0: not written
        QTest::newRow("three questions") << prepReply(3) << "" << 3;
        // An item without an answer is dropped. That leaves no question, and a quiz without
        // questions counts as not written instead of being stored empty.
        QTest::newRow("items without an answer") << R"({"questions": [{"question": "Q?"}]})" << "" << 0;
        QTest::newRow("not JSON") << "Sorry." << "" << 0;
        QTest::newRow("the briefing went meanwhile") << prepReply(2) << "removed" << 0;
        // The quiz was asked for with the old text but still belongs to the meeting, so it has to
        // land on the new briefing without undoing the rewrite.
        QTest::newRow("the briefing was rewritten meanwhile") << prepReply(2) << "replaced" << 2;
    }
    void writingAPrepQuiz() {
        QFETCH(QString, reply);
        QFETCH(QString, meanwhile);
        QFETCH(int, questions);
        Rig rig;
        const MeetingBriefing b = briefing(QStringLiteral("evt-1"), QStringLiteral("Pricing review"));
        rig.briefings()->setBriefings({b});
        // The briefings are changed inside the handler, which places the change between the
        // request and its reply. Changing them before or after the call would miss the case where
        // the writer holds an outdated copy.
        rig.model = [&](const ReceivedRequest &) {
            if (meanwhile == QLatin1String("removed"))
                rig.briefings()->setBriefings({});
            if (meanwhile == QLatin1String("replaced")) {
                MeetingBriefing rewritten = b;
                rewritten.text = QStringLiteral("Rewritten.");
                rig.briefings()->setBriefings({rewritten});
            }
            return chatCompletionsReply(reply);
        };
        rig.practice->writePrepQuiz(b);
        rig.practice->writePrepQuiz(b); // still being written: nothing more
        // The id is in the set as soon as the first call returns, which is how the second call
        // knows to do nothing.
        QCOMPARE(rig.practice->writingPrepQuiz(), QSet<QString>{b.id});
        QTRY_VERIFY(rig.practice->writingPrepQuiz().isEmpty());
        QCOMPARE(rig.requests(), 1);
        const std::optional<MeetingBriefing> now = rig.briefings()->briefing(b.id);
        if (meanwhile == QLatin1String("removed")) {
            // Storing the finished quiz must look the briefing up again; saving the copy passed in
            // would bring a removed meeting back.
            QVERIFY(!now); // not brought back
        } else if (questions == 0) {
            QVERIFY(!now->quiz);
        } else {
            QCOMPARE(now->quiz->size(), std::size_t(questions));
            // The key is made from the briefing id and the question's index, so the first question
            // of evt-1 is "prep:evt-1:0".
            QCOMPARE(now->quiz->at(0).key, QStringLiteral("prep:evt-1:0"));
            QVERIFY(rig.app.env.readFile(QStringLiteral("briefings.json")).contains("prep:evt-1:0"));
            if (meanwhile == QLatin1String("replaced"))
                QCOMPARE(now->text, QStringLiteral("Rewritten."));
        }
        // The log line follows the outcome and not the reply: a good quiz for a removed briefing
        // is logged as not written too.
        const QString log = rig.app.logText();
        QVERIFY(log.contains(questions ? QStringLiteral("prep quiz written for Pricing review: %1 questions").arg(questions)
                                       : QStringLiteral("prep quiz for Pricing review: not written")));
    }

    // The briefing writer asks for the quiz of a meeting that gets no talking points.
    void aBriefingWithoutTalkingPointsGetsItsQuiz() {
        Rig rig;
        rig.model = [](const ReceivedRequest &r) {
            // One handler serves both calls, choosing by the prompt: questions for the quiz, a
            // plain sentence for the briefing.
            return chatCompletionsReply(r.body.contains(quizPrompt) ? prepReply(2) : QStringLiteral("Know the numbers."));
        };
        UpcomingMeeting event;
        event.id = QStringLiteral("solo");
        event.title = QStringLiteral("Focus time");
        event.start = rig.app.clock->now().addSecs(1200);
        event.end = event.start.addSecs(1800);
        rig.app.show({event});
        rig.briefings()->writeBriefing(rig.app.model->calendar()->upcoming().at(0), false);
        // Waits for the log line because the quiz is requested by the briefing writer and not by
        // this test, so there is no call here whose end could be awaited.
        QTRY_VERIFY(rig.app.logText().contains("prep quiz written for Focus time: 2 questions"));
    }

    void answersAndRounds() {
        Rig rig;
        rig.practice->recordQuiz(QStringLiteral("kafka"), false, QStringLiteral("the log part"));
        // A wrong answer without a missing text must not wipe the earlier one, which is still the
        // best hint about the gap.
        rig.practice->recordQuiz(QStringLiteral("kafka"), false, std::nullopt); // keeps what was missing
        QCOMPARE(rig.practice->quizProgress().at("kafka").missing, std::optional<QString>("the log part"));
        QCOMPARE(rig.practice->quizProgress().at("kafka").attempts, 2);
        // A right answer clears the missing text, even when one is passed along, and starts the
        // streak at 1 after two wrong answers.
        rig.practice->recordQuiz(QStringLiteral("kafka"), true, QStringLiteral("ignored"));
        const Quiz::Progress &p = rig.practice->quizProgress().at("kafka");
        QVERIFY(!p.missing);
        QCOMPARE(p.streak, 1);
        // Read back with a separate store, so this proves that the answers reached the file and
        // not just memory.
        QCOMPARE(QuizStore(rig.practice->quizPath()).load(), rig.practice->quizProgress());

        // A round without answers is ignored before any writing, so the history file is not even
        // created.
        rig.practice->recordRound(Quiz::Round(rig.app.clock->now(), Quiz::Mode::Mixed, {}));
        QVERIFY(!QFile::exists(rig.practice->historyPath()));
        QVERIFY(rig.practice->quizHistory().empty());
        const Quiz::Round glossary(rig.app.clock->now(), Quiz::Mode::Mixed, {answer("Kafka", true)});
        const Quiz::Round first(rig.app.clock->now(), Quiz::Mode::Mixed, {answer("Q", false)}, QStringLiteral("evt"),
                                QStringLiteral("Pricing"));
        const Quiz::Round second(rig.app.clock->now(), Quiz::Mode::Mixed, {answer("Q", true)}, QStringLiteral("evt"),
                                 QStringLiteral("Pricing"));
        // The glossary round goes in last, so lastPrep() has to skip it, and of the two rounds for
        // the same meeting it has to take the later one.
        for (const Quiz::Round &r : {first, second, glossary})
            rig.practice->recordRound(r);
        QCOMPARE(QuizHistoryStore(rig.practice->historyPath()).load(), rig.practice->quizHistory());
        // Compared by id because both prep rounds carry the same event and title.
        QCOMPARE(rig.practice->lastPrep(QStringLiteral("evt"))->id, second.id);
        QVERIFY(!rig.practice->lastPrep(QStringLiteral("other")));

        // Read again from the files.
        rig.app.model->reloadFromDisk();
        // Three rounds come back because the empty one was not kept, and one progress entry
        // because all three answers were for the same key.
        QCOMPARE(rig.practice->quizHistory().size(), std::size_t(3));
        QCOMPARE(rig.practice->quizProgress().size(), std::size_t(1));
    }

    void aReadinessCheckOpensThePrepSection() {
        Rig rig;
        auto *windows = dynamic_cast<WindowRecorder *>(&rig.app.model->mainWindow());
        QVERIFY(windows);
        // Drops the calls recorded while the app was being built, so the list compared below holds
        // just what checkReady() caused.
        windows->calls.clear();
        rig.practice->checkReady(QStringLiteral("evt-9"));
        // The request stays pending here because this rig has no practice round to pick it up.
        QCOMPARE(rig.practice->pendingPrep(), std::optional<QString>(QStringLiteral("evt-9")));
        QCOMPARE(windows->calls, QStringList{QStringLiteral("main.prep")});
    }

    void theStudyGuide() {
        Rig rig;
        const std::vector<TermEntry> terms{entry("Kafka"), entry("Flink"), entry("Avro")};
        // Nothing missed yet: nothing to write about.
        rig.practice->recordRound(Quiz::Round(rig.app.clock->now(), Quiz::Mode::Mixed, {answer("Kafka", true)}));
        // The only round so far has no wrong answer, so there is nothing to focus on and the call
        // returns without a request.
        rig.practice->writeStudyGuide(terms);
        QVERIFY(!rig.practice->writingStudyGuide());
        QCOMPARE(rig.requests(), 0);

        rig.practice->recordRound(Quiz::Round(rig.app.clock->now(), Quiz::Mode::Mixed,
                                              {answer("Kafka", false), answer("Flink", false), answer("Avro", true)}));
        // Kafka now counts twice, as missed in a round and as weak in the progress. The focus list
        // joins both sources, so the key could appear twice if it were not filtered.
        rig.practice->recordQuiz(QStringLiteral("kafka"), false, std::nullopt);
        // The blank lines around the reply are there to be trimmed; the stored text is expected to
        // start at the heading and end at the full stop.
        rig.model = [](const ReceivedRequest &) { return chatCompletionsReply(QStringLiteral("\n# Study\nRead more.\n\n")); };
        rig.practice->writeStudyGuide(terms);
        QVERIFY(rig.practice->writingStudyGuide());
        // Refused while the first guide is being written, which is why a single request is counted
        // below.
        rig.practice->writeStudyGuide(terms); // one at a time
        QTRY_VERIFY(!rig.practice->writingStudyGuide());
        QCOMPARE(rig.requests(), 1);
        QVERIFY(rig.practice->studyGuide());
        QCOMPARE(rig.practice->studyGuide()->text, QStringLiteral("# Study\nRead more."));
        const QStringList focus = rig.practice->studyGuide()->focus;
        QVERIFY(focus.size() <= 8);
        QCOMPARE(focus.count("kafka"), 1); // a weak term that is also a struggle, once
        QVERIFY(focus.contains("flink"));
        QCOMPARE(StudyGuide::load(rig.practice->guidePath()), rig.practice->studyGuide());

        // A blank reply keeps the guide.
        rig.model = [](const ReceivedRequest &) { return chatCompletionsReply(QStringLiteral(" \n ")); };
        // The reply is blank once trimmed. It ends the writing but must not replace the guide, or
        // a failed attempt would cost the user the old text.
        rig.practice->writeStudyGuide(terms);
        QTRY_VERIFY(!rig.practice->writingStudyGuide());
        QCOMPARE(rig.practice->studyGuide()->text, QStringLiteral("# Study\nRead more."));
    }

    void grading_data() {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<bool>("asked");
        const QString meaning = QStringLiteral("distributed streaming platform");
        // A blank answer is settled locally with 0 and its own feedback, even though a back end is
        // configured.
        QTest::newRow("blank answer") << true << "   " << "" << 0 << PrepPractice::emptyAnswerFeedback << false;
        QTest::newRow("the model's grade") << true << "a log" << R"({"score": 64, "feedback": "Half."})" << 64 << "Half."
                                           << true;
        // The model's number is not taken as it stands: 130 becomes 100, and -5 in a later row
        // becomes 0, while the feedback is kept.
        QTest::newRow("above 100") << true << "a log" << R"({"score": 130, "feedback": "Wow."})" << 100 << "Wow."
                                   << true;
        QTest::newRow("below 0") << true << "a log" << R"({"score": -5, "feedback": "No."})" << 0 << "No." << true;
        // The model was asked but sent no usable grade, so the answer is compared roughly with the
        // meaning, the same way as when there is no back end.
        QTest::newRow("an unreadable grade") << true << "nothing alike" << "Great answer!" << 0
                                             << PrepPractice::roughMissFeedback << true;
        QTest::newRow("no back end, far") << false << "nothing alike" << "" << 0 << PrepPractice::roughMissFeedback
                                          << false;
        // Repeating the meaning word for word gives the rough comparison its full score of 100.
        QTest::newRow("no back end, close") << false << meaning << "" << 100 << PrepPractice::roughPassFeedback
                                            << false;
    }
    void grading() {
        QFETCH(bool, configured);
        QFETCH(QString, answer);
        QFETCH(QString, reply);
        QFETCH(int, score);
        QFETCH(QString, feedback);
        QFETCH(bool, asked);
        Rig rig;
        // Without a provider there is nothing to ask, which forces the rough comparison and must
        // leave the request count at 0.
        if (!configured)
            rig.app.model->providers()->setProvider(std::nullopt);
        rig.model = [&](const ReceivedRequest &) { return chatCompletionsReply(reply); };
        Quiz::Question q(Quiz::Kind::Explain, QStringLiteral("kafka"), QStringLiteral("Kafka"),
                         QStringLiteral("distributed streaming platform"), {}, 0, std::nullopt);
        // Grading is asynchronous even when it is settled locally, so the test waits for the
        // result before looking at it.
        const Quiz::Grade grade = doduvadiv::waitFor(rig.practice->gradeAnswer(q, answer));
        QCOMPARE(grade.score, score);
        QCOMPARE(grade.feedback, feedback);
        QCOMPARE(rig.requests(), asked ? 1 : 0);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPrepPractice)

} // namespace tst_prepractice

#include "tst_prepractice.moc"
