/*
 * Checks the rules that keep the engine from repeating itself: dropping lines already shown,
 * refusing investigations like earlier ones, and recognising questions already answered or about a
 * hinted term. Nearly all of it rests on comparing sets of words, so the word splitting is tested
 * first. Some tests call static functions or a `RepeatControl` built on its own; others reach it
 * through an `EngineRig`, where the engine supplies configuration and answered questions. Times
 * are passed in by hand, so window edges can be hit exactly.
 */
#include "support/TestMain.h"
#include "EngineRig.h"

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// Repeat checks read the opener and the points, so the remaining fields get fixed values.
SuggestedAnswer card(const QString &opener, const QStringList &points) {
    return SuggestedAnswer(QStringLiteral("ID"), QStringLiteral("q"), opener, points, {}, SuggestedAnswer::Status::Ready, 1);
}
// The word functions return sets, so expected words are compared without regard to order or
// repeats.
QSet<QString> set(const QStringList &l) { return QSet<QString>(l.begin(), l.end()); }
} // namespace

class TestRepeatControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wordSets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QStringList>("letterWords");
        // Words need at least four characters: "The", "API" and "is" fall out. What remains is in
        // lower case and without punctuation.
        QTest::newRow("short words dropped") << "The API is down, again!" << QStringList{"down", "again"}
                                             << QStringList{"down", "again"};
        // The two functions differ on digits. As a keyword k8s4ever stays whole, but as letter
        // words it breaks into k, s and ever, of which just the last is long enough; 2026
        // disappears entirely.
        QTest::newRow("digits") << "Q3 revenue 2026 and k8s4ever" << QStringList{"revenue", "2026", "k8s4ever"}
                                << QStringList{"revenue", "ever"};
        QTest::newRow("case and repeats") << "Billing BILLING billing" << QStringList{"billing"} << QStringList{"billing"};
        QTest::newRow("accents count as letters") << "Café crème brûlée" << QStringList{"café", "crème", "brûlée"}
                                                  << QStringList{"café", "crème", "brûlée"};
        // The accent here is a separate combining character after the letter. It stays with its
        // word but adds nothing to the length: "ab" with two marks is four characters long and is
        // still dropped. The space after an escape also matters, since a hex escape would swallow
        // a following "ab" as digits.
        QTest::newRow("combining marks stay in the word")
            << QString::fromUtf8("cafe\xCC\x81 ab\xCC\x81\xCC\x81 ") << QStringList{QString::fromUtf8("cafe\xCC\x81")}
            << QStringList{QString::fromUtf8("cafe\xCC\x81")};
        QTest::newRow("nothing long") << "is it ok?" << QStringList{} << QStringList{};
    }
    void wordSets() {
        QFETCH(QString, text);
        QFETCH(QStringList, keywords);
        QFETCH(QStringList, letterWords);
        QCOMPARE(RepeatControl::keywords(text), set(keywords));
        QCOMPARE(RepeatControl::letterWords(text), set(letterWords));
    }

    void dropRepeats_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("expectedOpener");
        QTest::addColumn<QStringList>("expectedPoints");

        // Keywords of this line: billing, migration, finished, last, tuesday, night. The shares in
        // the rows below are counted against these six.
        const QStringList shown{QStringLiteral("The billing migration finished last Tuesday night")};
        // The point equals the card's own opener and still stays, because lines are compared with
        // what was shown before and not with each other.
        QTest::newRow("nothing shown") << "Billing migration finished Tuesday" << QStringList{"Billing migration finished Tuesday"}
                                       << QStringList{} << "Billing migration finished Tuesday"
                                       << QStringList{"Billing migration finished Tuesday"};
        // All four keywords of the first point are in the shown line, a share of 1.0; the second
        // point shares none.
        QTest::newRow("repeated point dropped")
            << "Payroll is next" << QStringList{"Billing migration finished Tuesday", "Payroll starts Monday morning"} << shown
            << "Payroll is next" << QStringList{"Payroll starts Monday morning"};
        // Both of its keywords were shown, but two words are too few to call a line a repeat.
        QTest::newRow("fewer than 3 keywords never a repeat")
            << "Payroll is next" << QStringList{"Billing migration"} << shown << "Payroll is next"
            << QStringList{"Billing migration"};
        // The opener can't simply be removed, so the first surviving point moves up into its place
        // and leaves the list, which avoids showing it twice.
        QTest::newRow("repeated opener replaced by the first kept point")
            << "Billing migration finished on Tuesday" << QStringList{"Payroll starts Monday morning", "Then invoices"}
            << shown << "Payroll starts Monday morning" << QStringList{"Then invoices"};
        // No point survives to take over, so the repeated opener is kept rather than leaving the
        // card without one.
        QTest::newRow("all repeats: opener stays")
            << "Billing migration finished on Tuesday" << QStringList{"Migration finished Tuesday night"} << shown
            << "Billing migration finished on Tuesday" << QStringList{};
        // Two of its five keywords were shown: 2 / 5 = 0.4, so it stays.
        QTest::newRow("under 0.6 of the point's own words")
            << "x" << QStringList{"billing migration alpha beta gamma"} << shown << "x"
            << QStringList{"billing migration alpha beta gamma"};
        // Three of five gives 0.6, which already counts. The divisor is the point's own keyword
        // count, so a long shown line doesn't dilute the share. The opener "x" has no keywords and
        // can't be a repeat.
        QTest::newRow("0.6 of the point's own words, however long the shown line")
            << "x" << QStringList{"billing migration finished alpha beta"} << shown << "x" << QStringList{};
        QTest::newRow("exactly 0.6") << "x" << QStringList{"billing migration finished alpha beta"}
                                     << QStringList{"billing migration finished gamma"} << "x" << QStringList{};
    }
    void dropRepeats() {
        QFETCH(QString, opener);
        QFETCH(QStringList, points);
        QFETCH(QStringList, shown);
        QFETCH(QString, expectedOpener);
        QFETCH(QStringList, expectedPoints);
        const SuggestedAnswer out = RepeatControl::dropRepeats(card(opener, points), shown);
        QCOMPARE(out.opener, expectedOpener);
        QCOMPARE(out.points, expectedPoints);
    }

    void asksForATermShown_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<bool>("expected");
        // Two things must hold together: a phrase that asks for a meaning, and a shown term
        // standing as a word of its own. The next rows take away one of them at a time.
        QTest::newRow("what is") << "So what is Kafka exactly?" << QStringList{"Kafka"} << true;
        QTest::newRow("stand for") << "What does SLO stand for?" << QStringList{"SLO"} << true;
        QTest::newRow("no meaning phrase") << "When do we move to Kafka?" << QStringList{"Kafka"} << false;
        QTest::newRow("inside a longer word") << "What is Kafkaesque here?" << QStringList{"Kafka"} << false;
        // The phrase and the term are both present, but a single letter is too weak a match to
        // count.
        QTest::newRow("one-letter term") << "What is R used for?" << QStringList{"R"} << false;
        // A plain regex word boundary would fail here, since there is none between "+" and a
        // space. Terms ending in symbols need their edges checked another way.
        QTest::newRow("symbols") << "What's C++ for?" << QStringList{"C++"} << true;
        QTest::newRow("no hints") << "What is this?" << QStringList{} << false;
    }
    void asksForATermShown() {
        QFETCH(QString, question);
        QFETCH(QStringList, terms);
        QFETCH(bool, expected);
        QCOMPARE(RepeatControl::asksForATermShown(question, terms), expected);
    }

    void investigationSlotsAndRepeats() {
        auto config = EngineRig::config();
        // Both limits are set explicitly because the steps below depend on them: two slots, and a
        // window of 180 that covers all the times used.
        config.maxInvestigations = 2;
        config.investigationDedupe = 180;
        EngineRig rig(config);
        RepeatControl &e = rig.repeats();
        // Takes the first slot and is remembered with its keywords when, does, billing, migration
        // and finish. One slot is still free at the next call, so that refusal can come just from
        // similarity.
        QVERIFY(e.startInvestigation(QStringLiteral("When does the billing migration finish?"), 0));
        // Its keywords all in an earlier, longer question: refused (the smaller set decides).
        QVERIFY(!e.startInvestigation(QStringLiteral("billing migration?"), 10));
        QVERIFY(e.startInvestigation(QStringLiteral("Who owns payroll exports?"), 20));
        QCOMPARE(e.runningInvestigations(), 2);
        // All slots taken: refused and not remembered.
        QVERIFY(!e.startInvestigation(QStringLiteral("Anything about invoices today?"), 30));
        QCOMPARE(e.runningInvestigations(), 2);
    }

    // Finished cards' lines, the newest kept; a slot freed twice stays at zero.
    void standaloneShownLinesAndSlots() {
        // The configuration is declared before `repeats` and must outlive it, because a later
        // change to it takes effect without being passed in again.
        HintEngine::Config config{.maxInvestigations = 1};
        RepeatControl repeats(config);
        // The empty point adds no line, so each card leaves exactly one and the list is full when
        // the loop ends.
        for (int i = 0; i < HintEngineTestSeam::shownKept; ++i)
            repeats.noteShown(card(QStringLiteral("opener %1").arg(i), {QString()}));
        repeats.noteShown(card(QStringLiteral("newest"), {QStringLiteral("point")}));
        QCOMPARE(repeats.shownNotes().size(), HintEngineTestSeam::shownKept);
        // Two more lines arrive in a full list and push out the two oldest, "opener 0" and "opener
        // 1".
        QCOMPARE(repeats.shownNotes().first(), QStringLiteral("opener 2"));
        QCOMPARE(repeats.shownNotes().mid(HintEngineTestSeam::shownKept - 2),
                 (QStringList{QStringLiteral("newest"), QStringLiteral("point")}));

        QVERIFY(repeats.startInvestigation(QStringLiteral("billing migration status"), 0));
        QVERIFY(!repeats.startInvestigation(QStringLiteral("payroll exports owner"), 1)); // one slot
        repeats.investigationEnded();
        // The second release has nothing to free. If the count went to -1, a limit of one would
        // later let two investigations run at once.
        repeats.investigationEnded();
        QCOMPARE(repeats.runningInvestigations(), 0);
        // The same question was refused for lack of a slot a moment ago. It is accepted now
        // because a refused question isn't remembered as asked.
        QVERIFY(repeats.startInvestigation(QStringLiteral("payroll exports owner"), 2));
        // The engine's configuration is read as it is now.
        config.maxInvestigations = 2;
        // One investigation is still running, so this start succeeds only under the raised limit.
        QVERIFY(repeats.startInvestigation(QStringLiteral("quarterly hiring plans"), 3));
    }

    void shortQuestionsAreNeverSimilar() {
        auto config = EngineRig::config();
        // Ten slots keep the slot limit out of the way, so a refusal could come from similarity
        // alone.
        config.maxInvestigations = 10;
        EngineRig rig(config);
        // "Is it ok?" has no word of four letters, so its keyword set is empty. Two empty sets
        // must not count as alike, or any short question would block the next.
        QVERIFY(rig.repeats().startInvestigation(QStringLiteral("Is it ok?"), 0));
        QVERIFY(rig.repeats().startInvestigation(QStringLiteral("Is it ok?"), 1));
    }

    void similarQuestionAfterTheDedupeWindow() {
        auto config = EngineRig::config();
        config.maxInvestigations = 10;
        EngineRig rig(config);
        QVERIFY(rig.repeats().startInvestigation(QStringLiteral("billing migration status"), 0));
        // At exactly 180 the window still holds. The refusal doesn't restart it: had this attempt
        // been remembered, the one at 180.5 would be refused too.
        QVERIFY(!rig.repeats().startInvestigation(QStringLiteral("billing migration status"), 180));
        QVERIFY(rig.repeats().startInvestigation(QStringLiteral("billing migration status"), 180.5));
    }

    // Only the last five answered questions are compared; digits split words.
    void alreadyAnsweredLooksAtTheLastFive() {
        auto config = EngineRig::questionConfig();
        // The profile's name matches the "Ada, " put before each question, so the questions are
        // addressed to the user.
        UserProfile ada;
        ada.name = QStringLiteral("Ada");
        EngineRig rig(config, ContextPack(), ada);
        const QStringList questions{"Where are the billing invoices?", "Who approved payroll exports?",
                                    "When is the database upgrade?", "Which vendor handles shipping labels?",
                                    "How many customers churned?", "What about quarterly hiring plans?"};
        double t = 10;
        for (const QString &q : questions) {
            // The reply is queued before the line is spoken, because speaking is what makes the
            // engine ask for it.
            rig.script().fast.push_back(Reply::ok(json(QJsonObject{{"askedTo", "you"}, {"question", q}})));
            rig.say(QStringLiteral("Ada, ") + q, t);
            // Waits for each answer to end before the next question, so answers can't overlap and
            // their order is fixed.
            QTRY_VERIFY(!rig.questions().answering());
            t += 10;
        }
        // Makes sure all six questions were really answered; with fewer, the first would still be
        // among the last five and the next check would mean nothing.
        QCOMPARE(rig.log().filter(QRegularExpression(QStringLiteral("^answer "))).size(), 6);
        // Its words all occur in the first question, but five newer ones have pushed that out.
        QVERIFY(!rig.repeats().alreadyAnswered(QStringLiteral("billing invoices where?")));
        // Matches the second question, the oldest of the five still compared.
        QVERIFY(rig.repeats().alreadyAnswered(QStringLiteral("payroll exports approved?")));
        QVERIFY(rig.repeats().alreadyAnswered(QStringLiteral("hiring plans")));
        // One shared word out of one is enough here, unlike `dropRepeats`, which wants at least
        // three keywords.
        QVERIFY(rig.repeats().alreadyAnswered(QStringLiteral("hiring"))); // the smaller set decides
        QVERIFY(!rig.repeats().alreadyAnswered(QStringLiteral("budget")));
        // Digits give no letter words, so the set is empty and matches nothing.
        QVERIFY(!rig.repeats().alreadyAnswered(QStringLiteral("2026 2027")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRepeatControl)
#include "tst_repeatcontrol.moc"
