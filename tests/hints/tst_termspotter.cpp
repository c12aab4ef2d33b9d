/*
 * Runs the term spotter without the rest of the engine, from spoken words to logged hints.
 * `SpotterRig` owns the shared state, feeds transcript segments and records each event as text,
 * while a fake runner supplies the model replies queued beforehand. The single test follows one
 * spot through its word count, the two hints, a workspace lookup that renames one of them, and the
 * final list of terms.
 */
#include "support/TestMain.h"
#include "EngineRig.h"

#include "hints/TermSpotter.h"

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// A term spotter on its own, over a shared state the test owns as the engine would.
struct SpotterRig {
    // Members are built in this order, and it matters: `shared` takes the runner, and the spotter
    // takes `shared`. The rig keeps its own pointer to the runner so that tests can queue replies.
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    HintEngineShared shared{.events = std::make_shared<HintEventStream>(),
                            .llm = runner,
                            .config = EngineRig::config(),
                            .profile = {},
                            .pack = std::make_shared<const ContextPack>(),
                            .segments = {}};
    TermSpotter spotter{shared};
    QStringList log;

    SpotterRig() {
        // Turns on the lookup that produces the "updated" event expected below.
        shared.config.workspaceLookups = true;
        QObject::connect(shared.events.get(), &HintEventStream::event,
                         [this](const HintEvent &e) { log.append(EngineRig::describe(e)); });
    }
    void say(const QString &text, double time) {
        // The segment has to be in the shared list first, since the spotter is told just the time
        // and not the text.
        shared.segments.append(TranscriptSegment{text, time});
        spotter.segmentAdded(time);
    }
};
} // namespace

class TestTermSpotter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Words count from the last spot on; each hint's term is listed once,
    // whatever keys it is kept under, and a renamed hint under its new name.
    void wordsAndShownTerms() {
        SpotterRig rig;
        QJsonObject misheard = candidate(QStringLiteral("Kubernetes"), 75);
        misheard.insert(QStringLiteral("heard"), QStringLiteral("cooper netties"));
        // Both kinds of reply are queued before anything is said, because the spot starts by
        // itself once enough words have come in.
        rig.runner->state->fast.push_back(
            Reply::ok(json(QJsonArray{misheard, candidate(QStringLiteral("Zanzibar"), 90, QStringLiteral("x"), true)})));
        rig.runner->state->workspace.push_back(
            Reply::ok(QStringLiteral("{\"explanation\": \"e\", \"found\": true, \"term\": \"Zanzibär\"}")));

        // Twenty words aren't enough, so they stay unspent and add to the next five.
        rig.say(words(20), 1);
        QCOMPARE(HintEngineTestSeam::unspentWords(rig.spotter), 20);
        QVERIFY(!HintEngineTestSeam::shouldSpot(rig.spotter, 1));
        rig.say(words(5), 2); // 25 words: spots
        QCOMPARE(HintEngineTestSeam::unspentWords(rig.spotter), 0);
        // The spot and its lookup finish later, so the log is complete only after this wait.
        doduvadiv::waitFor(rig.spotter.flush());
        // Hints come best first, 90 before 75, although the reply listed them the other way round.
        // The update carries the new name and gives the old one as what was heard.
        QCOMPARE(rig.log, (QStringList{"hint Zanzibar(checking,90)", "hint Kubernetes(ready,75,heard cooper netties)",
                                       "updated Zanzibär(workspace,90,heard Zanzibar)"}));
        QStringList terms = rig.spotter.shownTerms();
        // Sorted so that the check doesn't depend on the order in which terms are kept. Neither
        // "cooper netties" nor the old "Zanzibar" may appear as an entry of its own.
        terms.sort();
        QCOMPARE(terms, (QStringList{QStringLiteral("Kubernetes"), QStringLiteral("Zanzibär")}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTermSpotter)
#include "tst_termspotter.moc"
