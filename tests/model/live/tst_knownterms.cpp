/*
 * Checks what happens when the user marks a term as known or new again. The change goes into the
 * profile in memory and into profile.json, which stored() reads back to compare the two. During a
 * meeting the live engine has a profile of its own that is told on a later turn of the event loop,
 * so those tests look once right after the call or wait with QTRY_VERIFY.
 */
#include "support/TestMain.h"
#include "support/AppModelRig.h"

#include "records/ProfileStore.h"

using namespace doduvadiv;
using Rig = test::AppModelRig;

class TestKnownTerms : public QObject {
    Q_OBJECT

    static QSet<QString> stored(const Rig &rig) {
        // Loads the file with a separate store, so the result does not depend on what the model
        // holds in memory.
        return ProfileStore(rig.env.path(QStringLiteral("profile.json"))).load().knownTerms;
    }

private Q_SLOTS:
    void keysOfAHintMarkedKnown_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("heardAs");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("no heard form") << "Kafka." << "" << QStringList{"kafka"};
        QTest::newRow("heard form") << "Kafka" << "calf car" << QStringList{"calf car", "kafka"};
        // Case, outer spaces and trailing punctuation do not count in a key: "Kafka" and " kafka,"
        // both give "kafka", and the set keeps one.
        QTest::newRow("heard form with the same key") << "Kafka" << " kafka," << QStringList{"kafka"};
    }
    void keysOfAHintMarkedKnown() {
        QFETCH(QString, term);
        QFETCH(QString, heardAs);
        QFETCH(QStringList, keys);
        Rig rig;
        auto model = rig.build();
        // An empty column stands for a hint without a heard form, which is nullopt and not an
        // empty string.
        Hint h = Rig::hint(term, 80, heardAs.isEmpty() ? std::nullopt : std::optional<QString>(heardAs));
        model->knownTerms()->markKnown(h);
        // A QSet has no fixed order, so the keys are sorted before they are compared with the
        // list.
        QStringList got = model->data()->profile().knownTerms.values();
        got.sort();
        QCOMPARE(got, keys);
        QCOMPARE(stored(rig), model->data()->profile().knownTerms);
        QVERIFY(rig.log(*model).contains(QStringLiteral("marked known: ") + term));
    }

    void markingKnownDuringAMeetingTakesTheHintOffAndTellsTheEngine() {
        Rig rig;
        auto model = rig.build();
        Rig::beginReplay(*model);
        const Hint kafka = Rig::hint(QStringLiteral("Kafka"));
        const Hint flink = Rig::hint(QStringLiteral("Flink"));
        Rig::add(*model, kafka);
        Rig::add(*model, flink);
        model->knownTerms()->markKnown(kafka);
        QCOMPARE(model->live()->panelHints().size(), size_t(1));
        QCOMPARE(model->live()->panelHints().front().term, QStringLiteral("Flink"));
        QVERIFY(!model->live()->engine()->profile().knows(QStringLiteral("Kafka"))); // told on the next turn
        QTRY_VERIFY(model->live()->engine()->profile().knows(QStringLiteral("Kafka")));
    }

    // The profile file has one writer: the engine told on the next turn keeps
    // the term to itself and does not put back a key the user took out meanwhile.
    void theEngineNeverWritesTheProfile() {
        Rig rig;
        auto model = rig.build();
        Rig::beginReplay(*model);
        const Hint kafka = Rig::hint(QStringLiteral("Kafka"));
        Rig::add(*model, kafka);
        model->knownTerms()->markKnown(kafka);
        // Runs before the event loop turns again, so the engine hears of the mark after the key
        // has already been taken out.
        model->knownTerms()->markUnknown(kafka);
        QTRY_VERIFY(model->live()->engine()->profile().knows(QStringLiteral("Kafka")));
        // Gives a wrong write by the engine some time to show up before the profile and its file
        // are checked.
        QTest::qWait(20);
        QVERIFY(model->data()->profile().knownTerms.isEmpty());
        QVERIFY(stored(rig).isEmpty());
    }

    void markingKnownAfterTheMeetingLeavesTheRecords() {
        Rig rig;
        auto model = rig.build();
        Rig::beginReplay(*model);
        const Hint kafka = Rig::hint(QStringLiteral("Kafka"));
        Rig::add(*model, kafka);
        model->live()->stop(QStringLiteral("Stopped manually"), false, false);
        model->knownTerms()->markKnown(kafka);
        // After the stop the hint stays in the panel, unlike during a meeting, where marking takes
        // it off.
        QCOMPARE(model->live()->panelHints().size(), size_t(1)); // still listed, shown as known through the profile
        QVERIFY(model->data()->profile().knows(QStringLiteral("Kafka")));
    }

    void unknownAgainAndGlossaryEntries() {
        Rig rig;
        auto model = rig.build();
        model->knownTerms()->markKnown(Rig::hint(QStringLiteral("Kafka"), 80, QStringLiteral("calf car")));
        // Spelled differently from the call above, yet it gives the same two keys, "kafka" and
        // "calf car", so both are removed.
        model->knownTerms()->markUnknown(Rig::hint(QStringLiteral("KAFKA."), 80, QStringLiteral("Calf car")));
        QVERIFY(model->data()->profile().knownTerms.isEmpty());
        QVERIFY(rig.log(*model).contains(QStringLiteral("marked new again: KAFKA.")));

        TermEntry entry;
        entry.term = QStringLiteral("Flink");
        entry.heardAs = QStringLiteral("blink");
        model->knownTerms()->markKnown(entry, true);
        QCOMPARE(model->data()->profile().knownTerms, (QSet<QString>{"flink", "blink"}));
        // Takes out the key of the term, "flink", and leaves "blink".
        model->knownTerms()->markKnown(entry, false);
        QCOMPARE(model->data()->profile().knownTerms, QSet<QString>{"blink"}); // the heard form stays known

        // "Blink" is not turned into a key first, so it matches nothing and the set stays as it
        // was; the lower-case call below removes the entry.
        model->vocabulary()->forget(QStringLiteral("Blink")); // keys are removed as given
        QCOMPARE(model->data()->profile().knownTerms, QSet<QString>{"blink"});
        model->vocabulary()->forget(QStringLiteral("blink"));
        QVERIFY(stored(rig).isEmpty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestKnownTerms)
#include "tst_knownterms.moc"
