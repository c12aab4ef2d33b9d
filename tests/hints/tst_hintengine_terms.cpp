/*
 * Checks which term hints a hint engine emits, in what order and state, when its models are
 * scripted. A test builds an EngineRig, queues replies for the fast model (spots) or the workspace
 * model (look-ups) before the text that uses them, then feeds text with times and compares the
 * rig's event log. Spots and look-ups finish asynchronously, so those tests spin or flush before
 * they look; hints from the glossary are checked directly after the text goes in. Replies are used
 * in queue order, so a test with several spots has to keep each reply lined up with its own text.
 */
#include "support/TestMain.h"
#include "EngineRig.h"

#include "base/JSON.h"
#include "records/ProfileStore.h"

#include <QFile>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// Builds a pack from entries and an optional title. With no title the status line is just "Context
// loaded: 0 terms"; contextLoadedStatus relies on that.
ContextPack glossaryPack(std::vector<GlossaryEntry> entries, QString title = QString()) {
    ContextPack pack;
    pack.meetingTitle = std::move(title);
    pack.glossary = std::move(entries);
    return pack;
}
// Derives the explanation from the term, so instantHints can work out the expected text from the
// term alone. Without a source the resulting hint is expected to say "Workspace".
GlossaryEntry entry(const QString &term, bool known = false, std::optional<QString> source = std::nullopt) {
    return GlossaryEntry(term, term + QStringLiteral(" means something"), std::move(source), known);
}
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test builds its own rig, so shown terms, spot times and queued replies do not
// carry over from one to the next.
class TestHintEngineTerms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- ingestion and spot triggers ----

    void spotTriggers_data() {
        // texts and times run in parallel: texts[i] is spoken at times[i], so both lists of a row
        // need the same length.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<int>("spots");

        // At 1 s the clock cannot start a spot, so this row and the next two test the word count
        // alone: 24 words are too few, 25 are enough, and 20 + 5 over two segments add up.
        QTest::newRow("30 words at once") << QStringList{words(30)} << QList<double>{1} << 1;
        QTest::newRow("24 words early") << QStringList{words(24)} << QList<double>{1} << 0;
        QTest::newRow("25 words over two segments")
            << QStringList{words(20), words(5)} << QList<double>{1, 2} << 1;
        // One word is far below 25, so only elapsed time can start this spot. Before the first
        // spot the time runs from 0: 10 s is enough, 9.9 s is not.
        QTest::newRow("10 s after the meeting clock start") << QStringList{QStringLiteral("hello")}
                                                            << QList<double>{10} << 1;
        QTest::newRow("9.9 s") << QStringList{QStringLiteral("hello")} << QList<double>{9.9} << 0;
        // Only spaces separate words, so this is 23 + 1 = 24 and stays below 25. Splitting at the
        // tab and the line break too would give 26 and start a spot.
        QTest::newRow("tabs and line breaks do not separate words")
            << QStringList{words(23) + QStringLiteral(" a\tb\nc")} << QList<double>{1} << 0;
        // 12 + 12 = 24 words. Counting the four empty pieces between five spaces would make 28 and
        // start a spot.
        QTest::newRow("runs of spaces count once") << QStringList{words(12) + QStringLiteral("     ") + words(12)}
                                                   << QList<double>{1} << 0;
    }
    void spotTriggers() {
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, times);
        QFETCH(int, spots);
        EngineRig rig;
        for (int i = 0; i < texts.size(); ++i)
            rig.say(texts[i], times[i]);
        // Lets the started work reach the scripted model. No reply is queued, because the test
        // counts prompts sent and not hints made.
        rig.spin();
        QCOMPARE(rig.script().fastPrompts.size(), spots);
    }

    void blankSegmentIsIgnored() {
        EngineRig rig;
        // At 50 s the elapsed time alone would start a spot, so the silence shows that blank text
        // is dropped before the trigger is checked.
        rig.say(QStringLiteral("  \n\t "), 50);
        rig.spin();
        QVERIFY(rig.engine->transcript().isEmpty());
        QVERIFY(rig.script().fastPrompts.isEmpty());
        // The stored text is trimmed but keeps its time. Comparing the whole list also shows that
        // the blank segment left no entry.
        rig.say(QStringLiteral("  kept  "), 51);
        QCOMPARE(rig.engine->transcript(), (QList<TranscriptSegment>{{QStringLiteral("kept"), 51}}));
    }

    // The spot reads its new text with the earlier text of the context window.
    void spotSendsNewTextWithRecentContext() {
        // The window reaches 90 s back from the spot: 95 - 90 = 5 keeps alpha (10) and drops
        // ancient (0.5), and 200 - 90 = 110 drops beta (95).
        EngineRig rig;
        // Two words at 0.5 s meet neither trigger, so they wait and go out as new text together
        // with alpha, joined by a space.
        rig.say(QStringLiteral("ancient words"), 0.5);
        rig.say(QStringLiteral("alpha words"), 10); // spot 1 at 10
        rig.say(QStringLiteral("beta words"), 95);  // spot 2 at 95: context from 5 on
        rig.spin();
        rig.say(QStringLiteral("gamma words"), 200); // spot 3 at 200: context from 110 on
        rig.spin();
        QCOMPARE(rig.script().fastPrompts.size(), 3);
        QVERIFY(rig.script().fastPrompts[0].contains(QStringLiteral("ancient words alpha words")));
        const QString second = rig.script().fastPrompts[1];
        QVERIFY(second.contains(QStringLiteral("alpha words")));
        QVERIFY(second.contains(QStringLiteral("beta words")));
        QVERIFY(!second.contains(QStringLiteral("ancient")));
        const QString third = rig.script().fastPrompts[2];
        QVERIFY(third.contains(QStringLiteral("gamma words")));
        QVERIFY(!third.contains(QStringLiteral("beta")));
    }

    // ---- hints from a spot ----

    void spotMakesTheBestTwoHints() {
        EngineRig rig;
        // The array follows some prose, so the reader has to find the JSON inside the reply. The
        // candidates are also out of score order.
        rig.script().fast.push_back(Reply::ok(
            QStringLiteral("Here you go: ") +
            json(QJsonArray{candidate(QStringLiteral("Kafka"), 70), candidate(QStringLiteral("Zanzibar"), 90),
                            candidate(QStringLiteral("Quux"), 65)})));
        rig.say(words(30), 3);
        rig.flush();
        // Hints come out by falling score, not in reply order, and the third candidate is dropped.
        QCOMPARE(rig.log(), (QStringList{"hint Zanzibar(ready,90)", "hint Kafka(ready,70)"}));
        // The hint takes the time of the segment that started the spot.
        QCOMPARE(rig.events[0].hint()->time, 3.0);
        QVERIFY(JSON::isUUID(rig.events[0].hint()->id));
    }

    void badRepliesReportAndKeepGoing_data() {
        // Each row is a way for a spot to fail. The expected line quotes the raw reply when it
        // cannot be read, and the runner's own message when the call itself fails.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << Reply::ok(QStringLiteral("I found nothing"))
                                  << QStringLiteral("error Spotting failed: No Array<TermCandidate> JSON in: I found nothing");
        // This is valid JSON, but a single object and not an array, so it is refused like plain
        // prose.
        QTest::newRow("wrong shape") << Reply::ok(QStringLiteral("{\"term\": \"x\"}"))
                                     << QStringLiteral("error Spotting failed: No Array<TermCandidate> JSON in: {\"term\": \"x\"}");
        QTest::newRow("runner throws") << Reply::error(QStringLiteral("The model returned no text"))
                                       << QStringLiteral("error Spotting failed: The model returned no text");
        // This call ends only through the time limit, which the test body sets low.
        QTest::newRow("runner never answers") << Reply::hang()
                                              << QStringLiteral("error Spotting failed: The operation timed out");
    }
    void badRepliesReportAndKeepGoing() {
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        auto config = EngineRig::config();
        // Without a short limit the hanging row would wait for the configured one before its error
        // appears.
        config.fastCallLimit = 0.1;
        EngineRig rig(config);
        rig.script().fast.push_back(reply);
        // Meant for the second spot. It can only be reached if the failed spot has used up exactly
        // one reply.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 90)})));
        rig.say(words(30), 3);
        // Waits for the error before more is said, so that the next 30 words start a spot of their
        // own instead of arriving while the first still runs.
        QTRY_COMPARE(rig.log().size(), 1);
        QCOMPARE(rig.log().first(), error);
        rig.say(words(30), 5);
        rig.flush();
        // A hint after the error shows that a failed spot leaves the engine ready for the next
        // one.
        QCOMPARE(rig.log().last(), QStringLiteral("hint Zanzibar(ready,90)"));
    }

    // Empty terms are skipped, a huge term and a term given twice do no harm.
    void oddCandidates() {
        // Three spots: one reply with an object that lacks its term, one with odd but readable
        // terms, and one with the huge term scored high enough to show.
        EngineRig rig;
        const QString huge = QString(20000, QLatin1Char('Q'));
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{
            candidate(QString(), 99), candidate(QStringLiteral("  ...  "), 99), candidate(QStringLiteral("Zanzibar"), 90),
            candidate(QStringLiteral("zanzibar"), 95), QJsonObject{{QStringLiteral("unfamiliarity"), 99}}})));
        rig.say(words(30), 3);
        rig.flush();
        // A candidate without a term makes the reply unreadable as a whole.
        QCOMPARE(rig.log().size(), 1);
        // Only the start is compared, since the message goes on with the text of the reply.
        QVERIFY(rig.log().first().startsWith(QStringLiteral("error Spotting failed: No Array<TermCandidate> JSON in: ")));

        // Drops the error, so the next log holds only what the second spot makes.
        rig.events.clear();
        // The same candidates, but with the huge term in place of the object without one, so the
        // array can be read.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{
            candidate(QString(), 99), candidate(QStringLiteral("  ...  "), 99), candidate(QStringLiteral("Zanzibar"), 90),
            candidate(QStringLiteral("zanzibar"), 95), candidate(huge, 10)})));
        rig.say(words(30), 30);
        rig.flush();
        // The two spellings differ only in case and count as one term; the higher score, 95,
        // decides which is shown. The empty term and the one made of dots have 99 each, so they
        // must go before the two best are picked, or they would fill both places.
        QCOMPARE(rig.log(), QStringList{"hint zanzibar(ready,95)"});
        // The same term had 10 above and was not shown. At 90 it is, uncut, so the score decides
        // and not the length.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(huge, 90)})));
        rig.say(words(30), 60);
        rig.flush();
        QCOMPARE(rig.events.size(), 2);
        QCOMPARE(rig.events[1].hint()->term, huge);
    }

    // An explanation about the transcript itself is never shown, but it still
    // takes one of the two places of its spot.
    void transcriptExplanationsAreHidden() {
        EngineRig rig;
        // Quux at 70 could be shown on its score, as Kafka is in spotMakesTheBestTwoHints. That it
        // is missing here shows that the hidden Zanzibar used up a place.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{
            candidate(QStringLiteral("Zanzibar"), 95, QStringLiteral("Likely a Transcription Error for 'sand bar'")),
            candidate(QStringLiteral("Kafka"), 80), candidate(QStringLiteral("Quux"), 70)})));
        rig.say(words(30), 3);
        rig.flush();
        QCOMPARE(rig.log(), QStringList{"hint Kafka(ready,80)"});
    }

    void heardSpellings() {
        EngineRig rig;
        // The heard spelling differs from the term only in a space and case, so the hint carries
        // no "heard" note. "cooper netties" is really different and is noted.
        QJsonObject same = candidate(QStringLiteral("Open Search"), 90);
        same.insert(QStringLiteral("heard"), QStringLiteral("opensearch"));
        QJsonObject other = candidate(QStringLiteral("Kubernetes"), 88);
        other.insert(QStringLiteral("heard"), QStringLiteral("cooper netties"));
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{same, other})));
        rig.say(words(30), 3);
        rig.flush();
        QCOMPARE(rig.log(), (QStringList{"hint Open Search(ready,90)", "hint Kubernetes(ready,88,heard cooper netties)"}));

        // Either spelling is blocked from now on.
        rig.events.clear();
        // Scores of 99 and a spot 27 s after the last hint rule out the threshold and the minimum
        // gap, so only the block on shown terms can explain the empty log.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(QStringLiteral("Cooper Netties"), 99),
                                                             candidate(QStringLiteral("KUBERNETES"), 99),
                                                             candidate(QStringLiteral("opensearch"), 99)})));
        rig.say(words(30), 30);
        rig.flush();
        QVERIFY(rig.log().isEmpty());
        // The filler words do not name it, so the term got into the prompt from the hints already
        // shown.
        QVERIFY(rig.script().fastPrompts[1].contains(QStringLiteral("Kubernetes")));
    }

    void minimumGapAfterAHint() {
        EngineRig rig;
        // One reply for each of the three spots. The flush after each text ends its spot first,
        // which keeps replies and texts paired.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 90)})));
        // 84 here and 85 in the next reply mark the edge: within the gap a hint needs 85. Quux at
        // 70 would pass outside the gap, so the gap is what holds it back.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(QStringLiteral("Kafka"), 84),
                                                             candidate(QStringLiteral("Quux"), 70)})));
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(QStringLiteral("Kafka"), 85),
                                                             candidate(QStringLiteral("Quux"), 70)})));
        rig.say(words(30), 100);
        rig.flush();
        rig.say(words(30), 103); // 3 s later: 84 is not strong enough
        rig.flush();
        // The gap still counts from 100, because the spot at 103 showed nothing. Within it Kafka
        // passes with 85.
        rig.say(words(30), 107.9); // 7.9 s after the last hint: only the strong one
        rig.flush();
        QCOMPARE(rig.log(), (QStringList{"hint Zanzibar(ready,90)", "hint Kafka(ready,85)"}));
    }

    // ---- work arriving during a spot, and flush ----

    void segmentsDuringASpotAreSpottedNext() {
        // Only one spot runs at a time. Text that comes in meanwhile is kept, and it is spotted
        // once the running one ends.
        EngineRig rig;
        // The first spot's reply takes long enough that a loaded machine still
        // finds it running after the short spins below.
        rig.script().fast.push_back(Reply::ok(QStringLiteral("[]"), 3000));
        rig.say(words(30), 1);
        rig.spin(10);
        QCOMPARE(rig.script().fastPrompts.size(), 1);
        // The word "late" marks this text, so the second prompt can be told from the first. 30
        // words are enough for a spot on their own.
        rig.say(words(30, QStringLiteral("late")), 2); // qualifies while the spot runs
        rig.spin(10);
        QCOMPARE(rig.script().fastPrompts.size(), 1);
        // Nothing more is said, so the end of the first spot has to start the second. The long
        // limit only matters on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(rig.script().fastPrompts.size(), 2, 60000);
        QVERIFY(rig.script().fastPrompts[1].contains(QStringLiteral("late late")));
    }

    void flushSpotsWhatIsLeft() {
        EngineRig rig;
        // waitFor blocks until the task is done, so the test would hang here if flush waited for a
        // spot that was never started.
        doduvadiv::waitFor(rig.engine->flush()); // nothing given: returns at once
        // The delay of 50 outlasts the spin of 10 below, so the three single words arrive while
        // this spot is still running.
        rig.script().fast.push_back(Reply::ok(QStringLiteral("[]"), 50));
        rig.script().fast.push_back(
            Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 90, QStringLiteral("x"), true)})));
        auto config = EngineRig::config();
        rig.say(words(30), 1);
        rig.spin(10);
        // Three words within 3 s of the first text meet neither trigger. Only flush can send them.
        rig.say(QStringLiteral("one"), 2);
        rig.say(QStringLiteral("two"), 3);
        rig.say(QStringLiteral("three"), 4);
        rig.flush();
        // Flush waits for the running spot and then sends the rest as one more, not one per
        // segment: two prompts in all.
        QCOMPARE(rig.script().fastPrompts.size(), 2);
        QVERIFY(rig.script().fastPrompts[1].contains(QStringLiteral("one two three")));
        // The candidate is marked company-specific, but look-ups are off in this rig, so the hint
        // is ready at once.
        QCOMPARE(rig.log(), QStringList{"hint Zanzibar(ready,90)"});
    }

    void flushWaitsForLookups() {
        auto config = EngineRig::config();
        config.workspaceLookups = true;
        EngineRig rig(config);
        rig.script().fast.push_back(
            Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 90, QStringLiteral("x"), true)})));
        // The delayed answer keeps the look-up open after the spot has ended. Flush has to wait
        // for it too, or the log would stop at "checking".
        rig.script().workspace.push_back(Reply::ok(
            QStringLiteral("{\"explanation\": \"An island\", \"found\": true, \"source\": \"Wiki\"}"), 40));
        rig.say(words(30), 1);
        rig.flush();
        QCOMPARE(rig.log(), (QStringList{"hint Zanzibar(checking,90)", "updated Zanzibar(workspace,90)"}));
        QCOMPARE(rig.events[1].hint()->explanation, QStringLiteral("An island"));
        QCOMPARE(rig.events[1].hint()->source, std::optional<QString>(QStringLiteral("Wiki")));
        // The same id marks the update as a new state of the first hint and not as a second one.
        QCOMPARE(rig.events[1].hint()->id, rig.events[0].hint()->id);
        QVERIFY(rig.script().workspacePrompts[0].contains(QStringLiteral("Zanzibar")));
    }

    // ---- look-ups ----

    void lookups_data() {
        // Each row scripts one look-up answer for a Zanzibar hint scored 90. The expected log
        // starts with "checking" and ends with an update or a withdrawal, so no outcome leaves the
        // hint waiting.
        QTest::addColumn<bool>("companySpecific");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("expected");

        // A general term with nothing found would normally stay, as a later row shows. The
        // mishearing flag overrides that.
        QTest::newRow("mishearing withdraws")
            << false << Reply::ok(QStringLiteral("{\"explanation\": \"e\", \"found\": false, \"mishearing\": true}"))
            << QStringList{"hint Zanzibar(checking,90)", "withdrawn Zanzibar(checking,90)"};
        // For a company term "not found" is enough to withdraw. The returned "zanzibar." differs
        // only in case and a full stop and does not change the name in the event.
        QTest::newRow("nothing found on a company term withdraws")
            << true << Reply::ok(QStringLiteral("{\"explanation\": \"e\", \"found\": false, \"term\": \"zanzibar.\"}"))
            << QStringList{"hint Zanzibar(checking,90)", "withdrawn Zanzibar(checking,90)"};
        QTest::newRow("absent found counts as not found")
            << true << Reply::ok(QStringLiteral("{\"explanation\": \"e\"}"))
            << QStringList{"hint Zanzibar(checking,90)", "withdrawn Zanzibar(checking,90)"};
        // The state still moves on to "workspace", although the look-up found nothing.
        QTest::newRow("nothing found on a general term keeps the spot's text")
            << false << Reply::ok(QStringLiteral("{\"explanation\": \"general\", \"found\": false}"))
            << QStringList{"hint Zanzibar(checking,90)", "updated Zanzibar(workspace,90)"};
        // The spaces around the new spelling are trimmed. "ä" makes it a different term, so the
        // hint is renamed and the old spelling is kept as heard.
        QTest::newRow("another spelling renames")
            << false << Reply::ok(QStringLiteral("{\"explanation\": \"e\", \"found\": true, \"term\": \" Zanzibär \"}"))
            << QStringList{"hint Zanzibar(checking,90)", "updated Zanzibär(workspace,90,heard Zanzibar)"};
        // A term the user has discussed loses 45 points: 90 - 45 = 45. It is a deduction and not a
        // halving, which discussedBeforeGoesToZero tells apart.
        QTest::newRow("discussed before")
            << false << Reply::ok(QStringLiteral("{\"explanation\": \"e\", \"found\": true, \"userKnows\": true}"))
            << QStringList{"hint Zanzibar(checking,90)", "updated Zanzibar(workspace,45)"};
        // A failed look-up is reported, but the hint stays with its score and leaves the checking
        // state.
        QTest::newRow("not JSON")
            << false << Reply::ok(QStringLiteral("Sorry, no idea"))
            << QStringList{"hint Zanzibar(checking,90)", "error Lookup for Zanzibar failed: No LookupResult JSON in: Sorry, no idea",
                           "updated Zanzibar(workspace,90)"};
        // The string "yes" is not taken for true. One field of the wrong type makes the whole
        // answer unreadable.
        QTest::newRow("wrong type")
            << false << Reply::ok(QStringLiteral("{\"explanation\": \"e\", \"found\": \"yes\"}"))
            << QStringList{"hint Zanzibar(checking,90)",
                           "error Lookup for Zanzibar failed: No LookupResult JSON in: {\"explanation\": \"e\", \"found\": \"yes\"}",
                           "updated Zanzibar(workspace,90)"};
        QTest::newRow("runner fails")
            << false << Reply::error(QStringLiteral("Claude Code failed"))
            << QStringList{"hint Zanzibar(checking,90)", "error Lookup for Zanzibar failed: Claude Code failed",
                           "updated Zanzibar(workspace,90)"};
    }
    void lookups() {
        QFETCH(bool, companySpecific);
        QFETCH(Reply, reply);
        QFETCH(QStringList, expected);
        auto config = EngineRig::config();
        config.workspaceLookups = true;
        EngineRig rig(config);
        // 90 is high enough for a look-up whether or not the term is company-specific, so that
        // flag only affects how the answer is treated.
        rig.script().fast.push_back(Reply::ok(
            json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 90, QStringLiteral("spot text"), companySpecific)})));
        rig.script().workspace.push_back(reply);
        rig.say(words(30), 1);
        rig.flush();
        QCOMPARE(rig.log(), expected);
    }

    void lookupOutcomesInDetail() {
        auto config = EngineRig::config();
        config.workspaceLookups = true;
        EngineRig rig(config);
        // 85 would be enough for a look-up, so only its source keeps Kafka from getting one.
        QJsonObject glossaryCandidate = candidate(QStringLiteral("Kafka"), 85);
        glossaryCandidate.insert(QStringLiteral("source"), QStringLiteral("glossary"));
        rig.script().fast.push_back(
            Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 90, QStringLiteral("spot")), glossaryCandidate})));
        rig.script().workspace.push_back(Reply::ok(
            QStringLiteral("{\"explanation\": \"Our payments service\", \"found\": true, \"term\": \"Zanzibär\"}")));
        rig.say(words(30), 1);
        rig.flush();
        // 80 or more and not from the glossary: looked up; the glossary one is not.
        QCOMPARE(rig.log(), (QStringList{"hint Zanzibar(checking,90)", "hint Kafka(ready,85)",
                                         "updated Zanzibär(workspace,90,heard Zanzibar)"}));
        // The source "glossary" from the spot is shown to the user as "Workspace".
        QCOMPARE(rig.events[1].hint()->source, std::optional<QString>(QStringLiteral("Workspace")));
        QCOMPARE(rig.events[2].hint()->source, std::nullopt); // an absent source clears it
        QCOMPARE(rig.events[2].hint()->explanation, QStringLiteral("Our payments service"));

        // Both spellings are blocked now.
        rig.events.clear();
        // Renaming blocks the new spelling and leaves the old one blocked. With 99 points and 39 s
        // since the last hint nothing else would hold these back.
        rig.script().fast.push_back(Reply::ok(json(
            QJsonArray{candidate(QStringLiteral("zanzibar"), 99), candidate(QStringLiteral("Zanzibär"), 99)})));
        rig.say(words(30), 40);
        rig.flush();
        QVERIFY(rig.log().isEmpty());
    }

    void discussedBeforeGoesToZero() {
        auto config = EngineRig::config();
        config.workspaceLookups = true;
        // Lowered so that a candidate with only 30 points is shown at all.
        config.policy.threshold = 20;
        EngineRig rig(config);
        // 30 is below the 80 that normally earns a look-up. The term gets one because it is
        // company-specific.
        rig.script().fast.push_back(
            Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 30, QStringLiteral("x"), true)})));
        rig.script().workspace.push_back(
            Reply::ok(QStringLiteral("{\"explanation\": \"e\", \"found\": true, \"userKnows\": true}")));
        rig.say(words(30), 1);
        rig.flush();
        // 30 - 45 would be -15, so the score stops at 0. Halving would have given 15.
        QCOMPARE(rig.log().last(), QStringLiteral("updated Zanzibar(workspace,0)"));
        QCOMPARE(rig.events.last().hint()->reason, QStringLiteral("You've discussed this before"));
    }

    void noLookupsWhenSwitchedOff() {
        EngineRig rig; // workspaceLookups false
        // With 95 points and a company-specific term there are two reasons for a look-up, so only
        // the switch can prevent it. The hint then starts as ready and not as checking.
        rig.script().fast.push_back(
            Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 95, QStringLiteral("x"), true)})));
        rig.say(words(30), 1);
        rig.flush();
        QCOMPARE(rig.log(), QStringList{"hint Zanzibar(ready,95)"});
        QVERIFY(rig.script().workspacePrompts.isEmpty());
    }

    // ---- instant hints ----

    void instantHints_data() {
        // A glossary hint has a fixed score of 75, so the first two rows sit on either side of it:
        // a threshold of 75 shows it, 80 does not. The later rows use 60, so that only the
        // matching rules or the known flag decide.
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("shown");
        QTest::newRow("threshold 75") << 75 << "API" << false << "so the Api is down" << true;
        QTest::newRow("threshold 80") << 80 << "API" << false << "so the Api is down" << false;
        // "rapid" contains "api", so a plain substring search would wrongly match here.
        QTest::newRow("inside a longer word") << 60 << "API" << false << "that was rapid" << false;
        QTest::newRow("known to the user") << 60 << "Kafka" << true << "kafka is slow" << false;
        // A two-letter term gives no hint even when it is said as a word. API in the first row
        // shows that three letters are enough.
        QTest::newRow("two characters") << 60 << "QA" << false << "ask qa first" << false;
        QTest::newRow("dot matched literally") << 60 << "Node.js" << false << "we use node.js now" << true;
        QTest::newRow("dot is not a wildcard") << 60 << "Node.js" << false << "we use nodexjs now" << false;
        // A regular expression's \b would fail after the last plus sign, as neither it nor the
        // space is a word character. The leading dot in the next row has the same problem on its
        // other side.
        QTest::newRow("plus signs") << 60 << "C++" << false << "written in c++ mostly" << true;
        QTest::newRow("leading dot") << 60 << ".NET" << false << "the .net runtime" << true;
        QTest::newRow("phrase") << 60 << "Blue Bird" << false << "ship blue bird today" << true;
    }
    void instantHints() {
        QFETCH(int, threshold);
        QFETCH(QString, term);
        QFETCH(bool, known);
        QFETCH(QString, said);
        QFETCH(bool, shown);
        auto config = EngineRig::config();
        config.policy.threshold = threshold;
        EngineRig rig(config, glossaryPack({entry(term, known)}));
        // There is no spin or flush before the check: the hint has to be there when say returns,
        // without a model call.
        rig.say(said, 1);
        QCOMPARE(rig.events.size(), shown ? 1 : 0);
        if (shown) {
            // Safe to index here, since a failed QCOMPARE above leaves the function. The term is
            // compared in the glossary's spelling, whatever the case of the spoken word.
            const Hint &h = *rig.events[0].hint();
            QCOMPARE(rig.log().first(), QStringLiteral("hint %1(ready,75)").arg(term));
            QCOMPARE(h.reason, QStringLiteral("In your meeting notes"));
            QCOMPARE(h.source, std::optional<QString>(QStringLiteral("Workspace")));
            QCOMPARE(h.explanation, term + QStringLiteral(" means something"));
            QCOMPARE(h.time, 1.0);
        }
    }

    void instantHintOnePerSegment() {
        // The order in the pack decides: Kafka is listed first and wins, although Zanzibar is said
        // first.
        EngineRig rig(EngineRig::config(),
                      glossaryPack({entry(QStringLiteral("Kafka")), entry(QStringLiteral("Zanzibar"), false,
                                                                          QStringLiteral("Confluence"))}));
        rig.say(QStringLiteral("zanzibar talks to kafka"), 1);
        QCOMPARE(rig.log(), QStringList{"hint Kafka(ready,75)"});
        // Kafka has been shown, so the one hint of this segment goes to Zanzibar. It comes just 1
        // s after the last, so the minimum gap does not hold back instant hints.
        rig.say(QStringLiteral("kafka and zanzibar again"), 2);
        QCOMPARE(rig.log(), (QStringList{"hint Kafka(ready,75)", "hint Zanzibar(ready,75)"}));
        QCOMPARE(rig.events[1].hint()->source, std::optional<QString>(QStringLiteral("Confluence")));
        rig.say(QStringLiteral("kafka zanzibar"), 3);
        QCOMPARE(rig.events.size(), 2);
    }

    // An instant hint counts as the last hint: a spot right after it is held
    // to the strict rule.
    void instantHintStartsTheGap() {
        EngineRig rig(EngineRig::config(), glossaryPack({entry(QStringLiteral("Kafka"))}));
        // 84 is one point short of what a spot needs within the gap. Without the instant hint it
        // would be shown.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 84)})));
        // One segment does both: "kafka" gives the instant hint at 10 s, and the 31 words start a
        // spot at the same time.
        rig.say(QStringLiteral("kafka ") + words(30), 10);
        rig.flush();
        QCOMPARE(rig.log(), QStringList{"hint Kafka(ready,75)"});
    }

    // A continued meeting: the terms it showed before are neither spotted nor
    // hinted from the pack again, under either spelling; other terms still are.
    void recalledHintsAreNotRepeated() {
        EngineRig rig(EngineRig::config(),
                      glossaryPack({entry(QStringLiteral("Escrow")), entry(QStringLiteral("Backlog"))}));
        Hint escrow;
        escrow.term = QStringLiteral("Escrow");
        Hint kubernetes;
        kubernetes.term = QStringLiteral("Kubernetes");
        kubernetes.heardAs = QStringLiteral("cooper netties");
        // Has to come before the first text, or "escrow" would already have given an instant hint.
        rig.engine->recallHints({escrow, kubernetes});
        rig.say(QStringLiteral("the escrow account"), 1);
        rig.say(QStringLiteral("backlog grooming"), 2);
        // The three blocked candidates score 99 and Latency only 90. Latency still shows, so
        // blocked terms are removed before the two best are picked.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(QStringLiteral("Cooper Netties"), 99),
                                                             candidate(QStringLiteral("KUBERNETES"), 99),
                                                             candidate(QStringLiteral("ESCROW"), 99),
                                                             candidate(QStringLiteral("Latency"), 90)})));
        // 18 s after the Backlog hint, so the strict rule for close hints does not apply to
        // Latency.
        rig.say(words(30), 20);
        rig.flush();
        QCOMPARE(rig.log(), (QStringList{"hint Backlog(ready,75)", "hint Latency(ready,90)"}));
        QVERIFY(rig.script().fastPrompts[0].contains(QStringLiteral("Kubernetes"))); // listed as already hinted
    }

    // ---- tentative hints ----

    // "p …" a tentative text, "f …" the final text of the utterance (an empty
    // one ends it without text). The glossary knows Kafka and Zanzibar.
    void tentativeHints_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        // A term is shown as tentative once two tentative texts in a row hold it. The final text
        // then confirms that same hint instead of adding one.
        QTest::newRow("certain, then confirmed: one card")
            << QStringList{"p we use kafka", "p we use kafka for", "f we use kafka for logs"}
            << QStringList{"tentative Kafka(ready,75)", "confirmed Kafka(ready,75)"};
        QTest::newRow("certain, then withdrawn by the final text")
            << QStringList{"p the kafka", "p the kafka said", "f the calf car said"}
            << QStringList{"tentative Kafka(ready,75)", "withdrawn Kafka(ready,75)"};
        QTest::newRow("in one tentative text only: the final text decides")
            << QStringList{"p we use kafka", "p we use calf car", "f we use kafka"}
            << QStringList{"hint Kafka(ready,75)"};
        // Kafka is in one text only and never shows. Zanzibar is in two running, so it does.
        QTest::newRow("flips between two terms: the steady one shows")
            << QStringList{"p ship kafka", "p ship zanzibar", "p ship zanzibar now", "f ship zanzibar now"}
            << QStringList{"tentative Zanzibar(ready,75)", "confirmed Zanzibar(ready,75)"};
        QTest::newRow("flips after it showed: withdrawn, the final's term shows")
            << QStringList{"p ship kafka", "p ship kafka now", "p ship zanzibar now", "f ship zanzibar now"}
            << QStringList{"tentative Kafka(ready,75)", "withdrawn Kafka(ready,75)", "hint Zanzibar(ready,75)"};
        // Zanzibar is in two tentative texts as well, but the utterance has its card already.
        // Confirming Kafka also uses up the one hint of the final text.
        QTest::newRow("one tentative card per utterance, confirmed: no second card")
            << QStringList{"p kafka", "p kafka and", "p kafka and zanzibar", "p kafka and zanzibar too",
                           "f kafka and zanzibar too"}
            << QStringList{"tentative Kafka(ready,75)", "confirmed Kafka(ready,75)"};
        QTest::newRow("an utterance that ends without text withdraws it")
            << QStringList{"p kafka", "p kafka um", "f "}
            << QStringList{"tentative Kafka(ready,75)", "withdrawn Kafka(ready,75)"};
        // A withdrawn term is not blocked, unlike a confirmed one in the next row.
        QTest::newRow("withdrawn, then really said: shown")
            << QStringList{"p kafka", "p kafka is", "f calf car is", "f so kafka it is"}
            << QStringList{"tentative Kafka(ready,75)", "withdrawn Kafka(ready,75)", "hint Kafka(ready,75)"};
        QTest::newRow("confirmed, then said again: not repeated")
            << QStringList{"p kafka", "p kafka is", "f kafka is", "p kafka again", "p kafka again now",
                           "f kafka again now"}
            << QStringList{"tentative Kafka(ready,75)", "confirmed Kafka(ready,75)"};
    }
    void tentativeHints() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        EngineRig rig(EngineRig::questionConfig(),
                      glossaryPack({entry(QStringLiteral("Kafka")), entry(QStringLiteral("Zanzibar"))}));
        // Steps are 0.3 s apart, so even the longest row, with six steps, ends at 1.8 s.
        double time = 0;
        for (const QString &step : steps) {
            time += 0.3;
            // Cuts off the letter and the space. For "f " that leaves an empty text, which is how
            // an utterance ends without words.
            const TranscriptSegment segment{step.mid(2), time};
            if (step.startsWith(QLatin1Char('p')))
                rig.engine->hear(segment);
            else
                rig.engine->ingest(segment);
        }
        QCOMPARE(rig.log(), expected);
        // A hint keeps its id from tentative to confirmed or withdrawn.
        for (qsizetype i = 1; i < rig.events.size(); ++i)
            if (rig.events[i].kind != HintEvent::Kind::Hint)
                QCOMPARE(rig.events[i].hint()->id, rig.events[0].hint()->id);
        // Only a hint the final text holds counts as shown.
        const bool kept = expected.last().startsWith(QStringLiteral("confirmed")) ||
                          expected.last().startsWith(QStringLiteral("hint"));
        // The last expected line tells whether the final text kept a term. The rows are chosen so
        // that this is one term at most: where Kafka is withdrawn for Zanzibar, only Zanzibar
        // counts.
        QCOMPARE(HintEngineTestSeam::terms(*rig.engine).shownTerms().size(), kept ? 1 : 0);
    }

    // Tentative texts give no hints the final text would not give, and never
    // reach the question side: a question needs its whole sentence.
    void tentativeTextsFollowTheInstantRules() {
        // One rig has a threshold above the fixed 75 of glossary hints, the other a term the user
        // knows. Either is enough to prevent an instant hint.
        auto config = EngineRig::questionConfig();
        config.policy.threshold = 80;
        EngineRig strict(config, glossaryPack({entry(QStringLiteral("Kafka"))}));
        EngineRig knows(EngineRig::questionConfig(), glossaryPack({entry(QStringLiteral("Kafka"), true)}));
        for (EngineRig *rig : {&strict, &knows}) {
            // Said in two texts running, which would otherwise be enough for a tentative hint.
            rig->engine->hear({QStringLiteral("what is kafka"), 1});
            rig->engine->hear({QStringLiteral("what is kafka for"), 2});
        }
        QVERIFY(strict.events.isEmpty());
        QVERIFY(knows.events.isEmpty());
        EngineRig rig(EngineRig::questionConfig(), glossaryPack({}));
        rig.engine->hear({QStringLiteral("could you tell us when the release ships"), 1});
        // Even with its question mark the text stays tentative, so no prompt may go to the fast
        // model.
        rig.engine->hear({QStringLiteral("could you tell us when the release ships?"), 2});
        rig.spin();
        QVERIFY(rig.script().fastPrompts.isEmpty());
    }

    // ---- context, personal use, known terms, finishing ----

    void contextLoadedStatus() {
        EngineRig rig;
        // An empty pack is reported too, with 0 terms.
        rig.engine->setContextPack(glossaryPack({}));
        ContextPack twelve;
        twelve.meetingTitle = QStringLiteral("Weekly sync");
        // Only Term3 is marked as known, and loading the pack has to carry that mark into the
        // engine's profile, where case does not matter.
        for (int i = 0; i < 12; ++i)
            twelve.glossary.push_back(entry(QStringLiteral("Term%1").arg(i), i == 3));
        rig.engine->setContextPack(twelve);
        QCOMPARE(rig.log(), (QStringList{"status Context loaded: 0 terms", "status Context loaded: 12 terms for Weekly sync"}));
        QVERIFY(rig.engine->profile().knows(QStringLiteral("TERM3")));
        QVERIFY(!rig.engine->profile().knows(QStringLiteral("Term4")));
        // The profile file is not written.
        QVERIFY(!QFile::exists(rig.env.path(QStringLiteral("profile.json"))));
    }

    void personalMeeting() {
        auto config = EngineRig::config();
        config.workspaceLookups = true;
        config.answerMode = true;
        EngineRig rig(config, glossaryPack({entry(QStringLiteral("Kafka"))}, QStringLiteral("Sync")));
        // Marks the meeting as personal without a context look-up of its own. Answer mode goes off
        // although it is asked for, workspace look-ups go off, and the pack is emptied.
        rig.engine->setPersonal(true, true, true, {}, {});
        QVERIFY(!rig.engine->config().answerMode);
        QVERIFY(!rig.engine->config().workspaceLookups);
        QCOMPARE(rig.engine->pack(), ContextPack::empty());
        rig.say(QStringLiteral("kafka"), 1); // no glossary any more
        QVERIFY(rig.events.isEmpty());

        // Captures nothing, so a coroutine started from it does not depend on the lambda object
        // staying alive.
        HintEngine::ContextLookup own = [](QString, CancelToken) -> QCoro::Task<QString> { co_return QStringLiteral("own"); };
        // With its own look-up, a personal meeting may have answer mode again.
        rig.engine->setPersonal(true, true, true, {}, own);
        QVERIFY(rig.engine->config().answerMode);
        QVERIFY(bool(rig.engine->config().contextLookup));
        // Back to a work meeting: the two switches apply as passed. The personal look-up is handed
        // over again but not used, so contextLookup ends up empty.
        rig.engine->setPersonal(false, true, false, {}, own);
        QVERIFY(!rig.engine->config().answerMode);
        QVERIFY(rig.engine->config().workspaceLookups);
        QVERIFY(!rig.engine->config().contextLookup);
    }

    void markKnownLeavesTheFile() {
        EngineRig rig;
        const QString path = rig.env.path(QStringLiteral("profile.json"));
        UserProfile stored;
        stored.name = QStringLiteral("Ada Lovelace");
        ProfileStore(path).save(stored);
        // Read after the save, so any later write that changes the file shows up as a difference
        // in bytes.
        const QByteArray before = rig.env.readFile(QStringLiteral("profile.json"));
        // Spaces and the full stop are stripped and case is ignored, so the term is then known as
        // "zanzibar".
        rig.engine->markKnown(QStringLiteral(" Zanzibar. "));
        QVERIFY(rig.engine->profile().knows(QStringLiteral("zanzibar")));
        // The engine's own copy only: the file has one writer, the app model.
        QCOMPARE(rig.env.readFile(QStringLiteral("profile.json")), before);
    }

    void knownTermsAreNotHinted() {
        // The profile has the term in lower case and the reply has a capital. Even 99 points do
        // not get a known term shown.
        UserProfile profile;
        profile.markKnown(QStringLiteral("zanzibar"));
        EngineRig rig(EngineRig::config(), ContextPack(), profile);
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 99)})));
        rig.say(words(30), 1);
        rig.flush();
        QVERIFY(rig.log().isEmpty());
    }

    void finishEndsTheStream() {
        EngineRig rig;
        // The reply is delayed by 30 and the spin below lasts 10, so finish comes while the spot
        // is still running.
        rig.script().fast.push_back(Reply::ok(json(QJsonArray{candidate(QStringLiteral("Zanzibar"), 99)}), 30));
        rig.say(words(30), 1);
        rig.spin(10);
        rig.engine->finish();
        // The stream has to end within finish itself, without another spin.
        QVERIFY(rig.ended);
        // Outlasts the delayed reply, which would make a hint if it still counted. The text and
        // the pack after it would normally give a spot and a status line; after finish they give
        // no events.
        rig.spin(60);
        rig.say(words(30), 20);
        rig.engine->setContextPack(ContextPack());
        rig.spin(30);
        QVERIFY(rig.events.isEmpty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestHintEngineTerms)
#include "tst_hintengine_terms.moc"
