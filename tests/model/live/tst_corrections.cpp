// Fixes of misheard words on a real app model with a scripted model: the
// prompt, the suggestion read from the reply, and what a fix rewrites and keeps.
#include "support/TestMain.h"
#include "support/AppModelRig.h"

#include "base/JSON.h"
#include "llm/Prompts.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace doduvadiv;
using test::AppModelRig;
using test::Reply;

namespace fixes {

// A model on a fresh folder without the sample meeting (whose terms the memory would learn).
std::unique_ptr<AppModel> build(const AppModelRig &rig) {
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    return rig.build();
}

MeetingRecord meeting(const QString &said) {
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    return MeetingRecord(JSON::newUUID(), QStringLiteral("Standup"), QStringLiteral("zoom"), start, start.addSecs(600), {},
                         {MeetingRecord::Line{0, said, std::nullopt, std::nullopt}}, {}, std::nullopt, std::nullopt);
}
QString said(const AppModel &model, const QString &id) { return model.meetings()->find(id)->transcript.front().text; }

} // namespace fixes

class TestCorrections : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The prompt is the fixed one with the known terms (learned, the context
    // pack's glossary, remembered fixes; "none" without any); the reply's
    // record may sit in prose; an empty or missing "correct" gives nothing.
    void suggest_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("withTerms");
        QTest::addColumn<QString>("correct"); // empty: no suggestion
        QTest::addColumn<QStringList>("alternatives");
        QTest::newRow("prose around the record")
            << "Sure! {\"correct\":\"Kubernetes\",\"alternatives\":[\"Kubectl\"],\"why\":\"a known term\"} Hope it helps."
            << true << "Kubernetes" << QStringList{"Kubectl"};
        QTest::newRow("no alternatives or reason") << "{\"correct\":\"Kafka\"}" << false << "Kafka" << QStringList{};
        QTest::newRow("empty correct") << "{\"correct\":\"\",\"why\":\"unsure\"}" << false << "" << QStringList{};
        QTest::newRow("no record") << "I cannot tell." << false << "" << QStringList{};
    }
    void suggest() {
        QFETCH(QString, reply);
        QFETCH(bool, withTerms);
        QFETCH(QString, correct);
        QFETCH(QStringList, alternatives);
        AppModelRig rig;
        rig.configureProvider();
        auto model = fixes::build(rig);
        QStringList terms;
        if (withTerms) {
            LearnedMemory memory;
            memory.terms.insert("kubernetes", LearnedMemory::Term{"Kubernetes", "m", "s", 1, rig.clock->now()});
            model->memory()->setLearned(memory);
            model->data()->setCorrections({Correction{JSON::newUUID(), "cafe", "Kafka", rig.clock->now()},
                                           Correction{JSON::newUUID(), "cube", "Kubernetes", rig.clock->now()}});
            terms = QStringList{"Kubernetes", "Kafka"};
        }
        rig.runner->when("Wrong part:", Reply::ok(reply));
        const std::optional<Corrections::CorrectionSuggestion> s =
            QCoro::waitFor(model->corrections()->suggestCorrection("cooper net", "we run cooper net here", "Infra"));
        QCOMPARE(rig.runner->state->fastPrompts.last(),
                 Prompts::fixTranscription("cooper net", "we run cooper net here", "Infra", terms));
        QVERIFY(rig.runner->state->fastPrompts.last().contains(withTerms ? "work: Kubernetes, Kafka\n" : "work: none\n"));
        QCOMPARE(s ? s->correct : QString(), correct);
        if (s)
            QCOMPARE(s->alternatives, alternatives);
    }

    // Without a model nothing is asked.
    void suggestUnconfigured() {
        AppModelRig rig;
        auto model = fixes::build(rig);
        QVERIFY(!QCoro::waitFor(model->corrections()->suggestCorrection("a", "a b", "M")));
        QVERIFY(rig.runner->state->fastPrompts.isEmpty());
    }

    // What a fix rewrites in the meeting it names: whole words in any case,
    // the correct text taken literally; empty or equal texts do nothing.
    void apply_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("correct");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("logged");
        QTest::newRow("blanks around, case only differs") << "the sre team" << "  sre " << "SRE" << "the SRE team" << true;
        QTest::newRow("equal texts") << "the sre team" << "sre" << " sre" << "the sre team" << false;
        QTest::newRow("empty correct") << "the sre team" << "sre" << "  " << "the sre team" << false;
        QTest::newRow("two letters inside a word stay") << "AI, ai and paint" << "ai" << "AI" << "AI, AI and paint" << true;
        QTest::newRow("replacement taken literally") << "call bob now" << "bob" << "\\1$&" << "call \\1$& now" << true;
        QTest::newRow("punctuation heard") << "a . b" << "." << "dot" << "a dot b" << true;
        QTest::newRow("brackets and plus signs") << "try C++ (beta) today" << "C++ (beta)" << "Cpp beta" << "try Cpp beta today"
                                                 << true;
    }
    void apply() {
        QFETCH(QString, line);
        QFETCH(QString, heard);
        QFETCH(QString, correct);
        QFETCH(QString, after);
        QFETCH(bool, logged);
        AppModelRig rig;
        auto model = fixes::build(rig);
        const MeetingRecord m = fixes::meeting(line);
        const MeetingRecord other = fixes::meeting(line);
        model->meetings()->upsert(m);
        model->meetings()->upsert(other);
        model->corrections()->applyCorrection(heard, correct, m.id, false);
        QCOMPARE(fixes::said(*model, m.id), after);
        QCOMPARE(fixes::said(*model, other.id), line);
        QVERIFY(model->data()->corrections().empty());
        QCOMPARE(rig.log(*model).contains("correction: "), logged);
    }

    // Remembering replaces an older fix of the same words (punctuation and
    // case aside) and keeps fixes of other words, the new one last.
    void remember() {
        AppModelRig rig;
        auto model = fixes::build(rig);
        model->corrections()->applyCorrection("Cube", "Kubernetes", std::nullopt, true);
        model->corrections()->applyCorrection("cafe", "Kafka", std::nullopt, true);
        model->corrections()->applyCorrection("cube!", "K8s", std::nullopt, true);
        const std::vector<Correction> kept = model->data()->correctionStore().load();
        QCOMPARE(kept.size(), std::size_t(2));
        QCOMPARE(kept[0].correct, QStringLiteral("Kafka"));
        QCOMPARE(kept[1].correct, QStringLiteral("K8s"));
        QVERIFY(rig.log(*model).contains(QString::fromUtf8("correction: cube! → K8s (remembered)")));
    }

    // A fix from the panel rewrites the live meeting; one from another
    // meeting's transcript leaves the live meeting alone.
    void liveMeeting() {
        AppModelRig rig;
        auto model = fixes::build(rig);
        AppModelRig::beginReplay(*model);
        model->live()->apply(HintEvent::makeHint(AppModelRig::hint("sre")));
        const MeetingRecord past = fixes::meeting("the sre team");
        model->meetings()->upsert(past);
        model->corrections()->applyCorrection("sre", "SRE", past.id, false);
        QCOMPARE(model->live()->current()->hints.front().term, QStringLiteral("sre"));
        model->corrections()->applyCorrection("sre", "SRE", std::nullopt, false);
        QCOMPARE(model->live()->current()->hints.front().term, QStringLiteral("SRE"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestCorrections)
#include "tst_corrections.moc"
