/*
 * Checks how TermResearch looks up the term of a hint: how often the model is asked, in which
 * mode, and where the result is kept. A test scripts a reply for the term, starts the research and
 * reads the result from the live panel or the meeting's file. Passing nullopt for the meeting
 * means the live one, whose result stays in memory; a stored meeting is named by its id and
 * written back to disk.
 */
#include "support/TestMain.h"
#include "support/AppModelRig.h"

#include "records/MeetingStore.h"

#include <QFile>
#include <QSignalSpy>

using namespace doduvadiv;
using namespace std::chrono_literals;

namespace tst_termresearch {
using Rig = test::AppModelRig;
using test::Reply;

// The summary goes into the JSON unescaped, so it must not contain quotes or backslashes.
QString researchReply(const QString &summary) {
    return QStringLiteral(R"({"summary":"%1","details":["one"],"links":[],"people":[]})").arg(summary);
}
// Reads the file itself and uses the store just for the path and the decoding, so it shows what
// was saved and not what the model holds in memory. A file that can't be opened gives nullopt.
std::optional<MeetingRecord> onDisk(const Rig &rig, const QString &id) {
    const MeetingStore store(rig.env.path(QStringLiteral("meetings")));
    QFile file(store.path(id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return MeetingStore::decode(file.readAll());
}
// Returns a copy, which stays valid when the panel's hints change afterwards.
std::optional<Hint> find(const std::vector<Hint> &hints, const QString &id) {
    for (const Hint &h : hints)
        if (h.id == id)
            return h;
    return std::nullopt;
}

class TestTermResearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aHintOfTheLiveMeetingIsResearchedOnceInMemory() {
        Rig rig;
        rig.configureProvider();
        auto model = rig.build();
        Rig::beginReplay(*model);
        const Hint kafka = Rig::hint(QStringLiteral("Kafka"));
        Rig::add(*model, kafka);
        // The reply is held back so that the first request is still open when the second is made.
        rig.runner->when(QStringLiteral("Kafka"), Reply::ok(researchReply(QStringLiteral("A log store")), 50));
        // Forgets purposes asked for while the meeting was set up, so the count below covers the
        // research alone.
        rig.purposes->clear();
        // Whether the term is under way, as each change announces it.
        QList<bool> underWay;
        // Connected before the research starts, or the change that marks the term as under way
        // would be missed.
        connect(model->termResearch(), &TermResearch::researchingChanged, this,
                [&] { underWay << model->termResearch()->researching().contains(kafka.id); });

        model->termResearch()->research(kafka, std::nullopt);
        model->termResearch()->research(kafka, std::nullopt); // asked twice quickly: one call
        // One run makes two changes, a start and an end, so the list should read true, then false.
        QTRY_COMPARE_WITH_TIMEOUT(underWay.size(), 2, 10000);
        QCOMPARE(underWay, (QList<bool>{true, false}));
        QVERIFY(model->termResearch()->researching().isEmpty());
        QCOMPARE(rig.runner->state->workspacePrompts.size(), 1);
        QCOMPARE(rig.purposes->count(Purpose::Research), 1);

        const std::optional<Hint> stored = find(model->live()->panelHints(), kafka.id);
        QVERIFY(stored && stored->research);
        QCOMPARE(stored->research->summary, QStringLiteral("A log store"));
        QVERIFY(rig.log(*model).contains(QStringLiteral("researched Kafka in ")));
        // Not on disk until the meeting is saved.
        QVERIFY(!onDisk(rig, model->live()->current()->id));
    }

    void aFailureIsStoredAsTheResearchAndNotTriedAgain() {
        Rig rig;
        rig.configureProvider();
        auto model = rig.build();
        Rig::beginReplay(*model);
        const Hint kafka = Rig::hint(QStringLiteral("Kafka"));
        Rig::add(*model, kafka);
        rig.runner->when(QStringLiteral("Kafka"), Reply::error(QStringLiteral("The server is busy.")));
        auto first = model->termResearch()->researchNow(kafka.id, std::nullopt);
        // waitFor keeps the event loop turning until the task is done, so the result can be
        // checked right after it.
        QCoro::waitFor(first);
        const std::optional<Hint> stored = find(model->live()->panelHints(), kafka.id);
        // The error text is stored where a summary would be, so the hint has research from now on
        // and the second request below asks nothing.
        QCOMPARE(stored->research->summary, QStringLiteral("Couldn't search your sources: The server is busy."));
        QVERIFY(rig.log(*model).contains(QStringLiteral("error: research Kafka: The server is busy.")));
        auto again = model->termResearch()->researchNow(kafka.id, std::nullopt);
        QCoro::waitFor(again);
        // The scripted reply is still in place, so a second attempt would have raised this to 2.
        QCOMPARE(rig.runner->state->workspacePrompts.size(), 1);
    }

    void personalMeetingsUseGeneralKnowledge() {
        Rig rig;
        rig.configureProvider();
        auto model = rig.build();
        Rig::beginReplay(*model);
        // Must come before the research, since the mark decides which kind of lookup is made.
        model->live()->editCurrent([](MeetingRecord &m) { m.personal = true; });
        const Hint h = Rig::hint(QStringLiteral("Sourdough"));
        Rig::add(*model, h);
        rig.runner->when(QStringLiteral("Sourdough"), Reply::ok(researchReply(QStringLiteral("Bread"))));
        rig.purposes->clear();
        auto work = model->termResearch()->researchNow(h.id, std::nullopt);
        QCoro::waitFor(work);
        // The list has to match whole: one request for Hints and none for Research.
        QCOMPARE(*rig.purposes, QList<Purpose>{Purpose::Hints});
        QCOMPARE(rig.runner->state->fastPrompts.size(), 1); // general knowledge runs in fast mode
        QVERIFY(rig.runner->state->workspacePrompts.isEmpty());
    }

    void aStoredMeetingIsSaved() {
        Rig rig;
        rig.configureProvider();
        auto model = rig.build();
        // No live meeting is started here, so the hint can be found only through the id of this
        // record.
        MeetingRecord past;
        past.id = JSON::newUUID();
        past.title = QStringLiteral("Data sync");
        past.app = QStringLiteral("zoom");
        past.startedAt = rig.clock->now().addDays(-1);
        past.endedAt = past.startedAt.addSecs(1800);
        past.hints.push_back(Rig::hint(QStringLiteral("Flink")));
        QVERIFY(model->meetings()->upsert(past));
        rig.runner->when(QStringLiteral("Flink"), Reply::ok(researchReply(QStringLiteral("Streams"))));
        auto work = model->termResearch()->researchNow(past.hints.front().id, past.id);
        QCoro::waitFor(work);
        // The file and the record in memory are checked separately, as either could be updated
        // without the other.
        const std::optional<MeetingRecord> saved = onDisk(rig, past.id);
        QVERIFY(saved);
        QCOMPARE(saved->hints.front().research->summary, QStringLiteral("Streams"));
        QCOMPARE(model->meetings()->find(past.id)->hints.front().research->summary, QStringLiteral("Streams"));
    }

    void researchAheadQueuesNewHintsInOrder() {
        Rig rig;
        rig.configureProvider();
        auto model = rig.build();
        // Turned off before "Early" is added, because hints are queued as they arrive.
        model->settings()->setResearchTermsAhead(false);
        Rig::beginReplay(*model);
        Rig::add(*model, Rig::hint(QStringLiteral("Early")));
        QVERIFY(!model->termResearch()->researchingAhead()); // not queued while off

        model->settings()->setResearchTermsAhead(true);
        QStringList terms{"Alpha", "Beta", "Gamma"};
        // The closing quote is part of the text looked for, so a reply matches where its term ends
        // a quoted string and not at a plain mention.
        for (const QString &t : terms)
            rig.runner->when(t + QStringLiteral("\""), Reply::ok(researchReply(t), 10));
        for (const QString &t : terms)
            Rig::add(*model, Rig::hint(t));
        // The event loop has not run since the hints were added, so the queue must still be busy
        // here.
        QVERIFY(model->termResearch()->researchingAhead());
        QTRY_VERIFY(!model->termResearch()->researchingAhead());
        // Four hints were added but three prompts sent: switching the setting on does not go back
        // for "Early".
        QCOMPARE(rig.runner->state->workspacePrompts.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(rig.runner->state->workspacePrompts[i].contains(terms[i]), qPrintable(terms[i]));
        // Checks both sides at once: the three queued terms have research, and "Early" has none.
        for (const Hint &h : model->live()->panelHints())
            QCOMPARE(h.research.has_value(), h.term != QStringLiteral("Early"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTermResearch)
} // namespace tst_termresearch

#include "tst_termresearch.moc"
