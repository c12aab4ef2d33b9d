/*
 * Drives the hint engine with scripted model replies and checks which cards, notes and errors come
 * out when a question is spoken. A test queues replies for the fast check, the streamed draft or
 * the workspace call, feeds a transcript segment with its time in seconds, waits for quiet, then
 * compares the rig's event log. Replies are taken in queue order, so they must be queued before
 * the segment that uses them. Rules about quiet time, expiry and the user's own speech are
 * measured on the times passed in, while call limits and reply delays run in real time.
 */
#include "support/TestMain.h"
#include "EngineRig.h"

#include "base/JSON.h"

#include <thread>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// The name matters: segments that begin with "Ada" count as naming the user, which lifts the quiet
// time, lets small talk through and allows a question to run beside another one.
UserProfile ada() {
    UserProfile p;
    p.name = QStringLiteral("Ada Lovelace");
    return p;
}

// Builds the JSON that the fast check returns. An empty askedTo or question leaves its key out
// entirely, so a test that needs a present but empty value has to pass it through extra. The two
// arguments are inserted after extra and replace a key of the same name there.
QString detection(const QString &askedTo, const QString &question, QJsonObject extra = {}) {
    QJsonObject o = extra;
    if (!askedTo.isEmpty())
        o.insert(QStringLiteral("askedTo"), askedTo);
    if (!question.isEmpty())
        o.insert(QStringLiteral("question"), question);
    return json(o);
}

// Tests cut this text at fixed offsets, so a change to its start shifts their expectations. The
// opener's text begins after 12 characters, {"opener": " included, and is 26 long; a cut at 16
// therefore shows "Bill" and a cut at 38 or later shows the whole opener.
const QString draftReply =
    QStringLiteral("{\"opener\": \"Billing fix shipped Monday\", \"points\": [\"QA signed off\", \"Rollout at 10%\"], "
                   "\"sources\": [\"Jira\"], \"complete\": true}");

// Fixes the user's profile to Ada and starts from the question configuration. A test that changes
// a limit or sets a callback must do so on its own config before building the rig, because the
// config is handed to the engine in the constructor.
struct QuestionRig : EngineRig {
    explicit QuestionRig(HintEngine::Config c = questionConfig(), ContextPack pack = ContextPack(),
                         std::shared_ptr<FakeRunner> custom = nullptr)
        : EngineRig(std::move(c), std::move(pack), ada(), std::move(custom)) {}
    // Waits until no question is being handled and the runner is quiet
    // (flush would also spot the transcript, which these tests leave alone).
    void waitIdle() {
        // Asks for three quiet looks in a row, since one look could fall in a gap between the
        // steps of a question; a busy look sets the count back to 0. After 500 rounds it returns
        // without failing, so the caller's comparison has to catch work that is still stuck.
        // Investigations that run in a config callback are waited for separately through
        // runningInvestigations().
        int quiet = 0;
        for (int i = 0; i < 500 && quiet < 3; ++i) {
            spin(5);
            quiet = (!questions().answering() && script().running == 0) ? quiet + 1 : 0;
        }
    }
};
// Outside work that never answers: it ends only when told to stop (or after
// 10 s, long past every limit the tests set), and records that it was told.
QCoro::Task<void> untilStopped(CancelToken stop, std::shared_ptr<bool> stopped) {
    // 1000 rounds of 10 ms give the 10 s ceiling. The token is polled between pauses, so a stop is
    // noticed up to about 10 ms late, and stopped stays false if the ceiling is reached first.
    // Both parameters are held by value in the coroutine frame and outlive the caller that passed
    // them.
    for (int i = 0; i < 1000 && !stop.isCancelled(); ++i) {
        auto pause = sleepFor(std::chrono::milliseconds(10));
        co_await std::move(pause);
    }
    *stopped = stop.isCancelled();
}

// Streams its pieces from a thread of its own, as network back ends do.
class ThreadedStreamRunner : public FakeRunner {
public:
    // Ignores the stream script and sends the four pieces itself, so tests with this runner queue
    // a reply for the fast check alone.
    QCoro::Task<QString> stream(QString, LLMMode, ImageInputs, StreamHandler onEvent, CancelToken) const override {
        std::thread writer([onEvent] {
            // After the 12 characters before the opener, these cuts show 2, 8, 18 and 25
            // characters of it, from "Bi" to "Billing fix shipped Monda". None reaches the full
            // opener, so a partial card differs from the finished one.
            for (int n : {14, 20, 30, 37})
                onEvent(StreamEvent::text(draftReply.left(n)));
        });
        // Joining first means all four pieces have been delivered before the full reply is
        // returned, which is the order the test relies on. Destroying a std::thread that is still
        // joinable would also end the process.
        writer.join();
        co_return draftReply;
    }
};
} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name ending
// in _data, which supplies its rows. Every test builds its own rig, so no card, quiet time or
// remembered question carries over from one test to the next.
class TestHintEngineQuestions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- a question put to the user ----

    void acceptedQuestionStreamsIntoItsCard() {
        QuestionRig rig;
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("Where is billing?"))));
        // The cuts at 5 and 12 hold no opener text and produce no update. 16 gives "Bill" and 30
        // gives "Billing fix shippe". 60 falls inside the first point, and an unfinished point is
        // held back, so just the whole opener shows. 70 comes after the first point's closing
        // quote and adds that point; the full length adds the second.
        rig.script().stream.push_back(Reply::streamed(draftReply, {5, 12, 16, 30, 60, 70, int(draftReply.size())}, 5));
        rig.say(QStringLiteral("Can you tell us where billing is?"), 42);
        rig.waitIdle();
        QCOMPARE(rig.log(), (QStringList{
                                "answer Where is billing?",
                                "answerUpdated drafting|Bill",
                                "answerUpdated drafting|Billing fix shippe",
                                "answerUpdated drafting|Billing fix shipped Monday",
                                "answerUpdated drafting|Billing fix shipped Monday|QA signed off",
                                "answerUpdated drafting|Billing fix shipped Monday|QA signed off;Rollout at 10%",
                                "answerUpdated ready|Billing fix shipped Monday|QA signed off;Rollout at 10%",
                            }));
        // The last event carries the card in its final state. Sources are not part of the log
        // lines, so they are checked on the card itself.
        const SuggestedAnswer card = *rig.events.last().answer();
        QCOMPARE(card.sources, QStringList{QStringLiteral("Jira")});
        QCOMPARE(card.time, 42.0);
        // Asked "you" but not named, and the user has not spoken yet: unclear.
        QCOMPARE(card.askedTo, std::optional(SuggestedAnswer::Addressee::Unclear));
        QCOMPARE(card.askedName, std::nullopt);
        // Updates keep the id given when the card was created, which is how a receiver matches an
        // update to the card it already shows.
        QCOMPARE(card.id, rig.events.first().answer()->id);
        QVERIFY(JSON::isUUID(card.id));
        // The draft started before the check was decided, with the segment's own text.
        QVERIFY(rig.script().streamPrompts[0].contains(QStringLiteral("Can you tell us where billing is?")));
    }

    // What streamed while the question was being checked shows at once.
    void textBeforeTheCardShowsWhenItIsCreated() {
        QuestionRig rig;
        // The 80 holds the check back until both pieces have streamed, so the draft is ahead of
        // its card.
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("Billing?")), 80));
        rig.script().stream.push_back(Reply::streamed(draftReply, {20, 40}, 5));
        rig.say(QStringLiteral("Ada, how is billing?"), 5);
        rig.waitIdle();
        // The pieces at 20 and 40 would show "Billing " and then the whole opener, but they came
        // before the card existed. They are folded into a single drafting update with the newest
        // text, placed after the card's creation.
        QCOMPARE(rig.log(), (QStringList{"answer Billing?", "answerUpdated drafting|Billing fix shipped Monday",
                                         "answerUpdated ready|Billing fix shipped Monday|QA signed off;Rollout at 10%"}));
    }

    // Pieces that arrive on another thread are still reported before the
    // finished card, never after it.
    void piecesFromAnotherThreadKeepTheirOrder() {
        QuestionRig rig(EngineRig::questionConfig(), ContextPack(), std::make_shared<ThreadedStreamRunner>());
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("Billing?"))));
        rig.say(QStringLiteral("Ada, how is billing?"), 5);
        rig.waitIdle();
        const QStringList log = rig.log();
        QCOMPARE(log.first(), QStringLiteral("answer Billing?"));
        QCOMPARE(log.last(), QStringLiteral("answerUpdated ready|Billing fix shipped Monday|QA signed off;Rollout at 10%"));
        // How many partial updates appear is left open, because pieces from the other thread may
        // be merged. Whatever lies between the first and last entries must be a drafting update,
        // and "Bi" is the shortest text a piece can show. With just two entries the middle is
        // empty and the loop does nothing.
        for (const QString &line : log.mid(1, log.size() - 2))
            QVERIFY2(line.startsWith(QStringLiteral("answerUpdated drafting|Bi")), qPrintable(line));
    }

    // Rows pair a draft reply with the card's last update. A reply that fails, cannot be parsed or
    // runs out of time turns the card into a failed one with the reason in it; no separate error
    // event is logged.
    void draftOutcomes_data() {
        QTest::addColumn<Reply>("draft");
        QTest::addColumn<QString>("last");
        QTest::newRow("stream fails") << Reply::error(QStringLiteral("The model returned no text"))
                                      << "answerUpdated failed|Couldn't draft an answer: The model returned no text";
        QTest::newRow("not JSON") << Reply::ok(QStringLiteral("No idea"))
                                  << "answerUpdated failed|Couldn't draft an answer: No Draft JSON in: No idea";
        // A field of the wrong type rejects the whole draft, whereas the next row shows that a
        // missing opener is accepted and leaves an empty place between the bars.
        QTest::newRow("wrong type") << Reply::ok(QStringLiteral("{\"opener\": 5}"))
                                    << "answerUpdated failed|Couldn't draft an answer: No Draft JSON in: {\"opener\": 5}";
        QTest::newRow("no opener") << Reply::ok(QStringLiteral("{\"points\": [\"a\"]}")) << "answerUpdated ready||a";
        QTest::newRow("never answers") << Reply::hang()
                                       << "answerUpdated failed|Couldn't draft an answer: The operation timed out";
    }
    void draftOutcomes() {
        QFETCH(Reply, draft);
        QFETCH(QString, last);
        auto config = EngineRig::questionConfig();
        // Cuts the wait for the hanging row to 0.2 s, so the draft times out well before waitIdle
        // gives up.
        config.fastCallLimit = 0.2;
        QuestionRig rig(config);
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("Billing?"))));
        rig.script().stream.push_back(draft);
        rig.say(QStringLiteral("Ada, how is billing?"), 5);
        rig.waitIdle();
        // A reply that is not streamed in pieces gives no drafting updates, so the log holds
        // exactly the new card and its outcome. The next question's card is therefore found at
        // index 2.
        QCOMPARE(rig.log(), (QStringList{"answer Billing?", last}));
        // The engine goes on with the next question.
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("And payroll?"))));
        rig.say(QStringLiteral("Ada, and payroll?"), 30);
        rig.waitIdle();
        QCOMPARE(rig.log().at(2), QStringLiteral("answer And payroll?"));
    }

    // ---- decisions of the question check ----

    void decisions_data() {
        // Each row gives the spoken text, the check's reply and the full log expected. Notes quote
        // the words as spoken, not the model's wording of the question.
        QTest::addColumn<QString>("said");
        QTest::addColumn<Reply>("check");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no question") << "Can you see my screen?" << Reply::ok(QStringLiteral("{}")) << QStringList{};
        QTest::newRow("nobody asked") << "Can you see my screen?"
                                      << Reply::ok(detection(QString(), QStringLiteral("See the screen?")))
                                      << QStringList{};
        // The empty question goes in through extra because detection() drops an empty argument. A
        // present but empty value is treated like a missing one: no card and no note.
        QTest::newRow("empty question") << "Can you see my screen?" << Reply::ok(detection(QStringLiteral("you"), QString(),
                                                                                          {{"question", ""}}))
                                        << QStringList{};
        QTest::newRow("small talk") << "How are you doing?"
                                    << Reply::ok(detection(QStringLiteral("you"), QStringLiteral("How are you?"),
                                                           {{"smallTalk", true}}))
                                    << QStringList{"note question skipped (small talk): How are you doing?"};
        // Same reply as the row before; the name in the spoken text alone turns a skipped question
        // into a card. No draft is scripted in these rows, so the finished card has an empty
        // opener, hence "ready|".
        QTest::newRow("small talk naming the user") << "Ada, how are you doing?"
                                                    << Reply::ok(detection(QStringLiteral("you"), QStringLiteral("How are you?"),
                                                                           {{"smallTalk", true}}))
                                                    << QStringList{"answer How are you?", "answerUpdated ready|"};
        QTest::newRow("hand-over") << "Over to you Bob, any update?"
                                   << Reply::ok(detection(QStringLiteral("someone else"), QStringLiteral("Bob's update?"),
                                                          {{"handover", true}}))
                                   << QStringList{"note question skipped (hand-over to someone else): Over to you Bob, any update?"};
        // The check says the user was addressed but gives no question. Since the segment names the
        // user this leaves a note, where an unnamed segment without a question leaves nothing.
        QTest::newRow("named without a question") << "Ada mentioned the numbers earlier."
                                                  << Reply::ok(QStringLiteral("{\"askedTo\": \"you\"}"))
                                                  << QStringList{"note named you, but no question found: Ada mentioned the numbers earlier."};
        // A failed check is reported as an error event because no card exists yet to carry the
        // message. The same holds for the wrong shape, a failing call and a timeout.
        QTest::newRow("check not JSON") << "Can you see it?" << Reply::ok(QStringLiteral("hmm"))
                                        << QStringList{"error Question check failed: No Detection JSON in: hmm"};
        QTest::newRow("check of the wrong shape") << "Can you see it?" << Reply::ok(QStringLiteral("{\"question\": [1]}"))
                                                  << QStringList{"error Question check failed: No Detection JSON in: {\"question\": [1]}"};
        QTest::newRow("check fails") << "Can you see it?" << Reply::error(QStringLiteral("Rate limited"))
                                     << QStringList{"error Question check failed: Rate limited"};
        QTest::newRow("check never answers") << "Can you see it?" << Reply::hang()
                                             << QStringList{"error Question check failed: The operation timed out"};
        // A question to another named person still gets a card; the hand-over row above is skipped
        // because of its handover flag.
        QTest::newRow("someone else, named") << "Bob, can you share the numbers?"
                                             << Reply::ok(detection(QStringLiteral("someone else"), QStringLiteral("Numbers?"),
                                                                    {{"askedName", "Bob"}}))
                                             << QStringList{"answer Numbers?", "answerUpdated ready|"};
    }
    void decisions() {
        QFETCH(QString, said);
        QFETCH(Reply, check);
        QFETCH(QStringList, expected);
        auto config = EngineRig::questionConfig();
        // Bounds the row whose check never answers; the others finish without reaching the limit.
        config.fastCallLimit = 0.2;
        QuestionRig rig(config);
        rig.script().fast.push_back(check);
        rig.say(said, 10);
        rig.waitIdle();
        QCOMPARE(rig.log(), expected);
        // The log does not show the addressee, so rows that make a card are looked at more
        // closely. Bob's row is the one with the addressee Other; the small-talk row is addressed
        // to the user and passes by.
        if (!expected.isEmpty() && expected.first().startsWith(QStringLiteral("answer "))) {
            const SuggestedAnswer card = *rig.events.first().answer();
            if (card.askedTo == SuggestedAnswer::Addressee::Other)
                QCOMPARE(card.askedName, std::optional<QString>(QStringLiteral("Bob")));
        }
    }

    void statementsNeverReachTheModel() {
        QuestionRig rig;
        rig.say(QStringLiteral("We shipped the release yesterday."), 10);
        rig.waitIdle();
        // Both lists must be empty: the draft starts before the check has decided, so a plain
        // statement has to be stopped ahead of both calls.
        QVERIFY(rig.script().fastPrompts.isEmpty());
        QVERIFY(rig.script().streamPrompts.isEmpty());
        QVERIFY(rig.events.isEmpty());
    }

    // ---- busy and quiet rules ----

    void quietTimeAfterACard() {
        // The card made at 10 starts a quiet time of 6 s. The number of fast prompts shows which
        // segments got as far as the check.
        QuestionRig rig;
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("First?"))));
        rig.say(QStringLiteral("Can you start?"), 10);
        rig.waitIdle();
        rig.say(QStringLiteral("Can you go on?"), 15.9); // dropped: within 6 s, not named
        rig.waitIdle();
        QCOMPARE(rig.script().fastPrompts.size(), 1);
        rig.say(QStringLiteral("Ada, can you go on?"), 11); // named: not held to the quiet time
        rig.waitIdle();
        // No reply is scripted for this check and no card may come of it: a card at 11 would put
        // the next segment, at 16, just 5 s behind it and drop it. The count of 3 below shows that
        // 16 is still measured from the card at 10.
        QCOMPARE(rig.script().fastPrompts.size(), 2);
        rig.say(QStringLiteral("Can you finish?"), 16); // 6 s after the last card: checked
        rig.waitIdle();
        QCOMPARE(rig.script().fastPrompts.size(), 3);
    }

    void pendingQuestionIsReplayed() {
        QuestionRig rig;
        // The delayed check keeps the first question in progress while the next three arrive. They
        // are not named, so they wait, and each new one takes the place of the one before.
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("First?")), 80));
        rig.say(QStringLiteral("Can you start?"), 10);
        rig.spin(20);
        rig.say(QStringLiteral("Can you also do one?"), 11);
        rig.say(QStringLiteral("Can you also do two?"), 12);
        // At 17 this is 7 s after the first card, so it passes the quiet time when its turn comes.
        // A time below 16 would have it dropped, as in the next test.
        rig.say(QStringLiteral("Can you also do three?"), 17);
        rig.waitIdle();
        // Only the last waiting question is checked, after the first was answered.
        QCOMPARE(rig.script().fastPrompts.size(), 2);
        const QString replayed = rig.script().fastPrompts[1];
        QVERIFY(replayed.contains(QStringLiteral("Can you also do three?")));
        // Its recent window: from 60 s before it up to the newest segment, which is left out.
        QVERIFY(replayed.contains(QStringLiteral("Can you start? Can you also do one? Can you also do two?")));
    }

    void pendingQuestionMeetsTheQuietTime() {
        QuestionRig rig;
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("First?")), 80));
        rig.say(QStringLiteral("Can you start?"), 10);
        rig.spin(20);
        rig.say(QStringLiteral("Can you also do one?"), 11);
        // The waiting question is measured by its own time, 13, against the card at 10. That is 3
        // s, less than 6, so it is dropped when its turn comes and the first check remains the
        // only one.
        rig.say(QStringLiteral("Can you also do two?"), 13);
        rig.waitIdle();
        QCOMPARE(rig.script().fastPrompts.size(), 1);
    }

    void namedQuestionRunsAlongside() {
        QuestionRig rig;
        // The first question takes this slow reply and the named one takes the next. The spin
        // after the first segment lets its check begin before the second segment arrives;
        // otherwise the replies could be swapped.
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("First?")), 80));
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("Second?"))));
        rig.say(QStringLiteral("Can you start?"), 10);
        rig.spin(20);
        rig.say(QStringLiteral("Ada, what about the budget?"), 11);
        // At this point about 50 of the first reply's 80 have passed, so the named question has
        // its card while the first is still being checked.
        rig.spin(30);
        QCOMPARE(rig.script().fastPrompts.size(), 2);
        QCOMPARE(rig.log().first(), QStringLiteral("answer Second?"));
        rig.waitIdle();
        QVERIFY(rig.log().contains(QStringLiteral("answer First?")));
    }

    void rejectedQuestionLeavesNoTrace() {
        QuestionRig rig;
        // An empty detection makes no card. The second segment comes 1 s after the first, well
        // inside the 6 s that a card would have imposed.
        rig.script().fast.push_back(Reply::ok(QStringLiteral("{}")));
        rig.script().fast.push_back(Reply::ok(QStringLiteral("{}")));
        rig.say(QStringLiteral("Can you see my screen?"), 10);
        rig.waitIdle();
        // No card, so no quiet time: the next question is checked.
        rig.say(QStringLiteral("Can you hear me?"), 11);
        rig.waitIdle();
        QCOMPARE(rig.script().fastPrompts.size(), 2);
        QVERIFY(rig.events.isEmpty());
    }

    // ---- stand-up turns, repeats and terms already shown ----

    void standUpTurn() {
        QuestionRig rig;
        // No check reply is queued, because this phrase is recognised from its text. The engine
        // puts its own fixed question in place of the spoken words, both on the card and in the
        // draft prompt.
        rig.say(QStringLiteral("Ada, you're up."), 10);
        rig.waitIdle();
        QVERIFY(rig.script().fastPrompts.isEmpty()); // no model check
        QCOMPARE(rig.log().first(), QStringLiteral("answer ") + QuestionAnswerer::updateTurnQuestion);
        QVERIFY(rig.script().streamPrompts[0].contains(QuestionAnswerer::updateTurnQuestion));
        rig.events.clear();
        // 90 s later and worded differently, so neither the quiet time nor an identical text
        // explains the silence; the turn itself counts as a repeat.
        rig.say(QStringLiteral("Ada, go ahead."), 100); // the same turn again: already answered
        rig.waitIdle();
        QVERIFY(rig.events.isEmpty());
    }

    void meaningOfAShownTerm() {
        ContextPack pack;
        // The term is stored as "Kafka" and spoken as "kafka", so matching ignores case. The hint
        // is in the log as soon as say() returns, without waiting for a model.
        pack.glossary.push_back(GlossaryEntry(QStringLiteral("Kafka"), QStringLiteral("A queue"), std::nullopt, false));
        QuestionRig rig(EngineRig::questionConfig(), pack);
        rig.say(QStringLiteral("We moved to kafka."), 5);
        QCOMPARE(rig.log(), QStringList{"hint Kafka(ready,75)"});
        rig.events.clear();
        // Asked of everyone, a question about the meaning of a term already on screen gives
        // neither card nor note. The same question put to the user by name still gets its card.
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("everyone"), QStringLiteral("What is Kafka?"))));
        rig.say(QStringLiteral("What is Kafka, does anyone know?"), 10);
        rig.waitIdle();
        QVERIFY(rig.events.isEmpty());
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("What is Kafka?"))));
        rig.say(QStringLiteral("Ada, what is Kafka?"), 20);
        rig.waitIdle();
        QCOMPARE(rig.log().first(), QStringLiteral("answer What is Kafka?"));
    }

    // ---- the user's own speech ----

    void userSpeechReroutesRecentAnswers() {
        QuestionRig rig;
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("everyone"), QStringLiteral("Ideas?"))));
        rig.say(QStringLiteral("Any ideas from you all?"), 10);
        rig.waitIdle();
        QCOMPARE(rig.events.first().answer()->askedTo, std::optional(SuggestedAnswer::Addressee::Everyone));
        const QString id = rig.events.first().answer()->id;
        rig.events.clear();
        // The arguments are the time and the number of words. The card is from 10, so speech
        // counts when it comes after 10, before 30 and has enough words: 3 are too few and 4
        // suffice. The three rejected calls must not use the card up, since the fourth still has
        // to find it.
        rig.engine->userSpoke(12, 3); // too short
        rig.engine->userSpoke(10, 8); // not after the question
        rig.engine->userSpoke(30, 8); // 20 s later: too late
        QVERIFY(rig.events.isEmpty());
        rig.engine->userSpoke(29.9, 4);
        // The event carries the id of the existing card, so the answer is moved to the user rather
        // than made anew. It is reported during the call, without waiting.
        QCOMPARE(rig.log(), QStringList{"forYou"});
        QCOMPARE(rig.events.first().text(), id);
        rig.engine->userSpoke(29.9, 4); // reported once only
        QCOMPARE(rig.events.size(), 1);
    }

    void answersForSomeoneElseStayTheirs() {
        QuestionRig rig;
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("someone else"), QStringLiteral("Numbers?"),
                                                        {{"askedName", "Bob"}})));
        rig.say(QStringLiteral("Bob, can you share the numbers?"), 10);
        rig.waitIdle();
        rig.events.clear();
        // 2 s after the question and 10 words long, this meets both the time and the length rule.
        // The addressee is what keeps the card where it is.
        rig.engine->userSpoke(12, 10);
        QVERIFY(rig.events.isEmpty());
    }

    // A question handed to someone else comes back when the user answers it.
    void skippedQuestionComesBack() {
        QuestionRig rig;
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("someone else"), QStringLiteral("Status of billing?"),
                                                        {{"handover", true}, {"smallTalk", true}})));
        rig.say(QStringLiteral("Over to you, any update on billing?"), 10);
        rig.waitIdle();
        QCOMPARE(rig.log().size(), 2);
        rig.events.clear();
        // The rejected call leaves the question remembered, as the next one still brings it back.
        // Bringing back a skipped question takes 6 words, more than the 4 that suffice to move an
        // existing card.
        rig.engine->userSpoke(20, 5); // fewer than 6 words: not re-checked
        QVERIFY(rig.events.isEmpty());
        // 15 s after the question and with 7 words, this turns it into a card. The draft is
        // written afresh, which is why the test waits here, but the check's earlier wording is
        // reused.
        rig.engine->userSpoke(25, 7);
        rig.waitIdle();
        QCOMPARE(rig.log().mid(0, 2), (QStringList{"note question was yours after all (you answered it): Status of billing?",
                                                    "answer Status of billing?"}));
        QCOMPARE(rig.script().fastPrompts.size(), 1); // no second model check
        // Forgotten once the user spoke.
        rig.events.clear();
        rig.engine->userSpoke(26, 7);
        rig.waitIdle();
        QVERIFY(rig.events.isEmpty());
    }

    void skippedQuestionsExpire() {
        QuestionRig rig;
        rig.script().fast.push_back(Reply::ok(
            detection(QStringLiteral("someone else"), QStringLiteral("Status of billing?"), {{"handover", true}})));
        rig.say(QStringLiteral("Over to you, any update on billing?"), 10);
        rig.waitIdle();
        rig.events.clear();
        // With 7 words the length is sufficient, so age alone decides. Exactly 30 s is already too
        // old, while 15 s was accepted in the test above.
        rig.engine->userSpoke(40, 7); // 30 s later
        rig.waitIdle();
        QVERIFY(rig.events.isEmpty());
    }

    void userSpokeRecently() {
        QuestionRig rig;
        // One entry is not enough: with just the one at 10, the answer at 100 is still no. Adding
        // the one at 120 makes it yes while both lie within 300 s. At 309.9 the older is 299.9 s
        // back and counts; at 310 it is exactly 300 s back and drops out, leaving one.
        QVERIFY(!HintEngineTestSeam::userSpokeRecently(rig.questions(), 100));
        rig.engine->userSpoke(10, 1);
        QVERIFY(!HintEngineTestSeam::userSpokeRecently(rig.questions(), 100));
        rig.engine->userSpoke(120, 1);
        QVERIFY(HintEngineTestSeam::userSpokeRecently(rig.questions(), 309.9));
        QVERIFY(!HintEngineTestSeam::userSpokeRecently(rig.questions(), 310));
        QVERIFY(HintEngineTestSeam::userSpokeRecently(rig.questions(), 0)); // entries later than now count too
    }

    // ---- prepared context and investigations ----

    void preparedContextGoesIntoTheDraft() {
        auto config = EngineRig::questionConfig();
        // Declared before the rig because the callback holds a reference to it, so it must outlive
        // the engine.
        QStringList asked;
        config.contextLookup = [&asked](QString q, CancelToken) -> QCoro::Task<QString> {
            asked.append(q);
            co_return QStringLiteral("PREPARED NOTES");
        };
        QuestionRig rig(config);
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("Billing?"))));
        rig.say(QStringLiteral("Ada, how is billing?"), 5);
        rig.waitIdle();
        // The look-up receives the words as spoken, name included, and not the question found by
        // the check.
        QCOMPARE(asked, QStringList{QStringLiteral("Ada, how is billing?")});
        QVERIFY(rig.script().streamPrompts[0].contains(QStringLiteral("PREPARED NOTES")));
    }

    // A prepared-context look-up that never answers is given up after the
    // fast limit: the answer is drafted without it and flush returns.
    void contextLookupThatNeverAnswers() {
        auto config = EngineRig::questionConfig();
        // This one limit bounds the look-up as well as the model calls.
        config.fastCallLimit = 0.2;
        auto stopped = std::make_shared<bool>(false);
        config.contextLookup = [stopped](QString, CancelToken stop) -> QCoro::Task<QString> {
            // A lambda's captures live in the lambda object and not in the coroutine frame. The
            // shared flag is therefore copied into untilStopped's own frame before the first
            // pause, and no capture is touched after resuming.
            auto waiting = untilStopped(stop, stopped);
            co_await std::move(waiting);
            co_return QStringLiteral("PREPARED NOTES");
        };
        QuestionRig rig(config);
        rig.script().fast.push_back(Reply::ok(QStringLiteral("[]"))); // flush spots the transcript first
        rig.script().fast.push_back(Reply::ok(detection(QStringLiteral("you"), QStringLiteral("Billing?"))));
        rig.script().stream.push_back(Reply::ok(QStringLiteral("{\"opener\": \"Close\"}")));
        rig.say(QStringLiteral("Ada, how is billing?"), 5);
        bool flushed = false;
        QCoro::connect(rig.engine->flush(), rig.engine.get(), [&flushed] { flushed = true; });
        // The 5 s allowed here is shorter than the 10 s after which the look-up would end by
        // itself, so passing proves that flush did not wait it out.
        QTRY_VERIFY_WITH_TIMEOUT(flushed, 5000);
        QCOMPARE(rig.log(), (QStringList{"answer Billing?", "answerUpdated ready|Close"}));
        QVERIFY(!rig.script().streamPrompts[0].contains(QStringLiteral("PREPARED NOTES")));
        // Giving up and stopping are separate: the look-up sees the token at its next poll,
        // possibly after flush has finished.
        QTRY_VERIFY(*stopped); // the abandoned look-up was told to stop
    }

    // An investigation that never answers fails after the workspace limit and frees its slot.
    void investigationThatNeverAnswers() {
        auto config = EngineRig::questionConfig();
        config.workspaceLookups = true;
        config.workspaceCallLimit = 0.2;
        // With a single slot, the claim at the end of the test can succeed only if the timed-out
        // investigation gave its own back.
        config.maxInvestigations = 1;
        auto stopped = std::make_shared<bool>(false);
        // Keeps the progress callback alive beyond the investigation, so that the test can call it
        // after the engine has given up.
        auto lateProgress = std::make_shared<HintEngine::ProgressCallback>();
        config.investigate = [stopped, lateProgress](QString, HintEngine::ProgressCallback onProgress,
                                                     HintEngine::TextCallback,
                                                     CancelToken stop) -> QCoro::Task<HintEngine::Investigation> {
            *lateProgress = onProgress;
            auto waiting = untilStopped(stop, stopped);
            co_await std::move(waiting);
            co_return HintEngine::Investigation{QStringLiteral("{\"opener\": \"Too late\"}"), {}};
        };
        QuestionRig rig(config);
        rig.script().fast.push_back(Reply::ok(
            detection(QStringLiteral("you"), QStringLiteral("Billing?"), {{"needsWorkspace", true}})));
        rig.script().stream.push_back(Reply::ok(QStringLiteral("{\"opener\": \"Close\"}")));
        rig.say(QStringLiteral("Ada, how is billing?"), 5);
        rig.waitIdle();
        QTRY_COMPARE_WITH_TIMEOUT(rig.repeats().runningInvestigations(), 0, 5000);
        // The first two entries, the card and its finished draft, are skipped. The last one
        // repeats the draft without "step 1/4": a failure clears the progress and leaves the
        // drafted answer standing.
        QCOMPARE(rig.log().mid(2), (QStringList{"answerUpdated ready|Close|step 1/4",
                                                 "error Investigation failed: The operation timed out",
                                                 "answerUpdated ready|Close"}));
        QTRY_VERIFY(*stopped);
        // Progress reported after it was given up shows nowhere.
        (*lateProgress)(AgentProgress{3, 4, {}});
        rig.spin(10);
        // Two entries before the investigation and three from it make five, so the late call added
        // none.
        QCOMPARE(rig.log().size(), 5);
        // The slot is free for the next question.
        QVERIFY(rig.repeats().startInvestigation(QStringLiteral("Who owns payroll exports?"), 60));
    }

    void investigationWithAFunction() {
        auto config = EngineRig::questionConfig();
        config.workspaceLookups = true;
        QStringList prompts;
        config.investigate = [&prompts](QString prompt, HintEngine::ProgressCallback onProgress,
                                        HintEngine::TextCallback onText,
                                        CancelToken) -> QCoro::Task<HintEngine::Investigation> {
            // Appended before the first pause, while the capture is certain to be reachable. The
            // callbacks used after the pause are parameters and are kept in the coroutine frame.
            prompts.append(prompt);
            auto pause = sleepFor(std::chrono::milliseconds(5));
            co_await std::move(pause);
            onProgress(AgentProgress{2, 4, {QStringLiteral("Jira")}});
            onText(QStringLiteral("{\"opener\": \"Short\"")); // under 13 characters: not shown
            onText(QStringLiteral("{\"opener\": \"Billing ships on Friday"));
            co_return HintEngine::Investigation{
                QStringLiteral("{\"opener\": \"Billing ships on Friday\", \"points\": [\"QA signed off\"]}"),
                {QStringLiteral("Searched Jira")}};
        };
        QuestionRig rig(config);
        rig.script().fast.push_back(Reply::ok(
            detection(QStringLiteral("you"), QStringLiteral("When does billing ship?"), {{"needsWorkspace", true}})));
        rig.script().stream.push_back(Reply::ok(
            QStringLiteral("{\"opener\": \"Billing is close\", \"points\": [\"QA signed off\"], \"complete\": false}")));
        rig.say(QStringLiteral("Ada, when does billing ship?"), 5);
        rig.waitIdle();
        QTRY_COMPARE(rig.repeats().runningInvestigations(), 0);
        // "step 1/4" is logged when the investigation starts, before the callback reports
        // anything; "step 2/4" is its own report. The partial text then replaces the drafted
        // answer, points included, and the final reply brings the point back.
        QCOMPARE(rig.log(), (QStringList{
                                "answer When does billing ship?",
                                "answerUpdated ready|Billing is close|QA signed off",
                                "answerUpdated ready|Billing is close|QA signed off|step 1/4",
                                "answerUpdated ready|Billing is close|QA signed off|step 2/4",
                                "answerUpdated ready|Billing ships on Friday",
                                // repeats are judged against the lines shown before the question
                                "answerUpdated ready|Billing ships on Friday|QA signed off",
                            }));
        // The steps taken become the card's trail, and progress is emptied so that the card no
        // longer looks busy.
        QCOMPARE(rig.events.last().answer()->trail, std::optional<QStringList>(QStringList{QStringLiteral("Searched Jira")}));
        QCOMPARE(rig.events.last().answer()->progress, std::nullopt);
        QCOMPARE(prompts.size(), 1);
        // The comparison respects case, so the capital W shows that the prompt holds the check's
        // wording and not the spoken "Ada, when does billing ship?".
        QVERIFY(prompts[0].contains(QStringLiteral("When does billing ship?")));
    }

    void investigationFailure() {
        auto config = EngineRig::questionConfig();
        config.workspaceLookups = true;
        config.investigate = [](QString, HintEngine::ProgressCallback, HintEngine::TextCallback,
                                CancelToken) -> QCoro::Task<HintEngine::Investigation> {
            auto pause = sleepFor(std::chrono::milliseconds(5));
            co_await std::move(pause);
            // Thrown after a pause, so the error reaches the engine through the awaited task and
            // not from the call that created it.
            throw Error(QStringLiteral("No sources connected"));
        };
        QuestionRig rig(config);
        rig.script().fast.push_back(Reply::ok(
            detection(QStringLiteral("you"), QStringLiteral("Billing?"), {{"needsWorkspace", true}})));
        rig.script().stream.push_back(Reply::ok(QStringLiteral("{\"opener\": \"Close\"}")));
        rig.say(QStringLiteral("Ada, how is billing?"), 5);
        rig.waitIdle();
        QTRY_COMPARE(rig.repeats().runningInvestigations(), 0);
        QCOMPARE(rig.log().mid(2), (QStringList{"answerUpdated ready|Close|step 1/4",
                                                 "error Investigation failed: No sources connected",
                                                 "answerUpdated ready|Close"}));
    }

    void investigationThroughTheRunner() {
        auto config = EngineRig::questionConfig();
        config.workspaceLookups = true;
        // No investigate callback is set, so the engine sends the investigation to the runner,
        // which answers from the workspace queue.
        QuestionRig rig(config);
        rig.script().fast.push_back(Reply::ok(
            detection(QStringLiteral("you"), QStringLiteral("Billing?"), {{"needsWorkspace", true}})));
        rig.script().stream.push_back(Reply::ok(QStringLiteral("{\"opener\": \"Close\"}")));
        rig.script().workspace.push_back(Reply::ok(QStringLiteral("{\"opener\": \"Friday\", \"sources\": [\"Jira\"]}")));
        rig.say(QStringLiteral("Ada, how is billing?"), 5);
        rig.waitIdle();
        QTRY_COMPARE(rig.repeats().runningInvestigations(), 0);
        // Unlike the callback route, this one logs no step entries; the card goes straight from
        // the draft to the investigated answer.
        QCOMPARE(rig.log().mid(1), (QStringList{"answerUpdated ready|Close", "answerUpdated ready|Friday"}));
        QCOMPARE(rig.events.last().answer()->sources, QStringList{QStringLiteral("Jira")});
    }

    void noInvestigationWhen_data() {
        QTest::addColumn<bool>("lookups");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("needs");
        QTest::addColumn<bool>("completeWithContext");
        // Each of the first three rows turns off one condition for an investigation. The last
        // leaves all three on, so what holds it back is a draft marked complete that had prepared
        // notes to rest on.
        QTest::newRow("look-ups off") << false << true << true << false;
        QTest::newRow("answer search off") << true << false << true << false;
        QTest::newRow("not needed") << true << true << false << false;
        QTest::newRow("settled by prepared context") << true << true << true << true;
    }
    void noInvestigationWhen() {
        QFETCH(bool, lookups);
        QFETCH(bool, search);
        QFETCH(bool, needs);
        QFETCH(bool, completeWithContext);
        auto config = EngineRig::questionConfig();
        config.workspaceLookups = lookups;
        config.answerSearch = search;
        if (completeWithContext)
            config.contextLookup = [](QString, CancelToken) -> QCoro::Task<QString> { co_return QStringLiteral("notes"); };
        QuestionRig rig(config);
        rig.script().fast.push_back(Reply::ok(
            detection(QStringLiteral("you"), QStringLiteral("Billing?"), {{"needsWorkspace", needs}})));
        rig.script().stream.push_back(Reply::ok(QStringLiteral("{\"opener\": \"Close\", \"complete\": true}")));
        rig.say(QStringLiteral("Ada, how is billing?"), 5);
        rig.waitIdle();
        // Leaves time for an investigation that starts late, since a check for absence would
        // otherwise pass too early. With no callback set, a started one would show up among the
        // workspace prompts.
        rig.spin(20);
        QVERIFY(rig.script().workspacePrompts.isEmpty());
        QCOMPARE(rig.repeats().runningInvestigations(), 0);
    }
};

// The moc output has to be included after the class, because a Q_OBJECT class defined in a source
// file needs its generated code in the same translation unit.
DODUVADIV_TEST_GUILESS_MAIN(TestHintEngineQuestions)
#include "tst_hintengine_questions.moc"
