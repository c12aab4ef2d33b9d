// Answer mode switched during a call with the meeting's real hint engine:
// off stops questions being examined while term hints go on; on again
// resumes suggested answers, drafted with the background as it is then.
#include "support/TestMain.h"
#include "support/AnswersRig.h"

#include "base/Async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;
using test::FakeRunner;
using test::Reply;

namespace {
// Only the spot prompt has this heading right before the new words.
QString spotOf(const QString &term) {
    // Must match the beginning of turn() word for word. The heading right before the words ties a
    // rule to the turn that is new, so an earlier term that is still in the context cannot trigger
    // it.
    return QStringLiteral("(only pick terms from here)\nAda, when do we ship the ") + term;
}
const QString draft = QStringLiteral("{\"opener\": \"Friday\", \"points\": [\"QA is done\"], \"complete\": true}");
// Serves twice: as the key of the scripted rule and as the mark by which question prompts are
// counted.
const QString questionPrompt = QStringLiteral("You listen to a live meeting for");

// Takes arrays and objects only; a value of another kind would come out as {}.
QString json(const QJsonValue &v) {
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}
QString spotted(const QString &term) {
    return json(QJsonArray{QJsonObject{{"term", term},
                                       {"unfamiliarity", 90},
                                       {"reason", "r"},
                                       {"explanation", "A thing"},
                                       {"needsWorkspaceLookup", false}}});
}
// A question to the user, then enough words for a spot.
QString turn(const QString &term) {
    // Eight words of question and three times eleven of filler, 41 in all. Its start is repeated
    // in spotOf(), so change both together.
    return QStringLiteral("Ada, when do we ship the %1 migration? ").arg(term) +
           QStringLiteral("we keep talking about the plan for a while longer today ").repeated(3);
}
// Counts prompts that contain the part, not occurrences: each adds 0 or 1.
int count(const QStringList &prompts, const QString &part) {
    int n = 0;
    for (const QString &p : prompts)
        n += p.contains(part);
    return n;
}
// Reads the current meeting without a check, so it may be called only while one is running.
bool hinted(AppModel &model, const QString &term) {
    for (const Hint &h : model.live()->current()->hints)
        if (h.term == term)
            return true;
    return false;
}
} // namespace

// Follows one meeting through off and on again, with scripted replies matched by parts of the
// prompt. Each phase feeds one turn with its own term, so a hint for Kafka or Pulsar tells which
// phase produced it.
class TestAnswerMode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void switchingDuringACall() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        // On before the model is built, so switching it off during the meeting is a real change.
        Settings::setValue(QStringLiteral("answerMode"), true);
        FakeRunner::State &script = *rig.fast->state;
        script.rules.push_back({questionPrompt, Reply::ok(json(QJsonObject{{"askedTo", "you"},
                                                                          {"question", "When do we ship?"}})),
                                -1});
        script.rules.push_back({QStringLiteral("I own the"), Reply::ok(draft), -1}); // the background: a draft
        script.rules.push_back({spotOf(QStringLiteral("Kafka")), Reply::ok(spotted(QStringLiteral("Kafka"))), 1});
        script.rules.push_back({spotOf(QStringLiteral("Pulsar")), Reply::ok(spotted(QStringLiteral("Pulsar"))), 1});
        AppModel &model = rig.build();
        model.data()->setBackground(QStringLiteral("I own the first plan."));
        model.live()->begin(QStringLiteral("replay"), false, false);
        // The engine exists only once a meeting has begun; without one it is null, as the second
        // test shows.
        HintEngine *engine = model.live()->engine();
        QVERIFY(engine);

        model.settings()->setAnswerMode(false);
        QTest::qWait(0); // the engine is told on the next turn
        QCoreApplication::processEvents();
        engine->ingest(TranscriptSegment{turn(QStringLiteral("Kafka")), 5});
        doduvadiv::waitFor(engine->flush());
        // Waiting for the hint first gives the zero below its meaning: by then the engine has
        // worked on this turn.
        QVERIFY(QTest::qWaitFor([&] { return hinted(model, QStringLiteral("Kafka")); }, 10000));
        QCOMPARE(count(script.fastPrompts, questionPrompt), 0); // no question examined
        QVERIFY(model.live()->panelAnswers().empty());

        // Changed while answer mode is off. The draft must use this text and not the one the
        // meeting began with.
        model.data()->setBackground(QStringLiteral("I own the second plan."));
        model.settings()->setAnswerMode(true);
        QCoreApplication::processEvents();
        engine->ingest(TranscriptSegment{turn(QStringLiteral("Pulsar")), 60});
        doduvadiv::waitFor(engine->flush());
        QVERIFY(QTest::qWaitFor([&] { return !model.live()->panelAnswers().empty(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return hinted(model, QStringLiteral("Pulsar")); }, 10000));
        // One prompt, for the Pulsar turn: the Kafka question heard while the mode was off is not
        // examined afterwards.
        QCOMPARE(count(script.fastPrompts, questionPrompt), 1);
        QCOMPARE(script.streamPrompts.size(), 1);
        QVERIFY(script.streamPrompts[0].contains(QStringLiteral("I own the second plan.")));
        QVERIFY(!script.streamPrompts[0].contains(QStringLiteral("first plan")));

        const QString log = rig.log();
        QVERIFY(log.contains(QStringLiteral("answer mode off")));
        QVERIFY(log.contains(QStringLiteral("answer mode on")));
    }

    // The same value again still saves and logs; with no meeting nothing else happens.
    void sameValueStillSavesAndLogs() {
        AnswersRig rig;
        Settings::setValue(QStringLiteral("answerMode"), true);
        AppModel &model = rig.build();
        model.settings()->setAnswerMode(true);
        model.settings()->setAnswerMode(true);
        // The setting was already on before the first call, so both lines come from calls that
        // changed nothing.
        QCOMPARE(rig.log().count(QStringLiteral("answer mode on")), 2);
        QVERIFY(Settings::boolean(QStringLiteral("answerMode")));
        QVERIFY(!model.live()->engine());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAnswerMode)
#include "tst_answermode.moc"
