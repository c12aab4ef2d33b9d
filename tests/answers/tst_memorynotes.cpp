// The memory notes answers start from, the notes prefetched while typing,
// and the hint engine's card look-up, with the fake memory tool as a child process.
#include "AnswersRig.h"

#include "briefing/ContextBrief.h"

#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;

namespace {
// The time is fixed in UTC so the date in launchLine stays the same on every run. Noon also keeps
// it on 3 March in local time from UTC-12 to just below UTC+12.
LearnedMemory launchMemory() {
    LearnedMemory memory;
    memory.remember({QStringLiteral("The launch moves to May")}, QStringLiteral("Planning"),
                    QDateTime(QDate(2025, 3, 3), QTime(12, 0), Qt::UTC));
    return memory;
}
// This is how the one fact in launchMemory() is rendered: date, meeting title, then the sentence.
// A change to either must be made in both.
const QString launchLine = QStringLiteral("- (2025-03-03, Planning) The launch moves to May");
// The fake tool answers with this when FAKE_MIRN_CONTEXT is not set. It ends in a line break,
// which launchLine does not, and the expected texts below rely on that.
const QString mirnText = QStringLiteral("- The launch moved to May (from meetings)\n");

// Counts the fake tool's runs whose first argument is "context", so other subcommands don't
// disturb the checks. value(0) gives an empty string for a run without arguments, where at(0)
// would go out of range.
int contextCalls(const AnswersRig &rig) {
    int n = 0;
    for (const QStringList &args : rig.tools.calls())
        n += args.value(0) == QLatin1String("context");
    return n;
}
} // namespace

class TestMemoryNotes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sourceFollowsTheToolAndTheSetting_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("useMirn");
        QTest::addColumn<QString>("source");
        // The setting alone is not enough: switched on without the tool installed, the source is
        // still the built-in one.
        QTest::newRow("no tool") << false << true << "builtIn";
        QTest::newRow("tool, setting off") << true << false << "builtIn";
        QTest::newRow("tool, setting on") << true << true << "mirn";
    }
    void sourceFollowsTheToolAndTheSetting() {
        QFETCH(bool, installed);
        QFETCH(bool, useMirn);
        QFETCH(QString, source);
        AnswersRig rig;
        if (installed)
            rig.withMirn();
        Settings::setValue(QStringLiteral("useMirn"), useMirn);
        AppModel &model = rig.build();
        QCOMPARE(rawValue(model.memoryNotes()->memorySource()), source);
    }

    // Local lines and the tool's text, each alone or both with the heading.
    void combinesLocalLinesAndTheTool_data() {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QByteArray>("scenario"); // FAKE_MIRN_CONTEXT; "none": no bridge
        QTest::addColumn<QString>("expected");
        // The heading separates the two parts, so it appears only when both have text. The next
        // row gets the tool's text bare.
        QTest::newRow("both") << true << QByteArray() << launchLine + MemoryNotes::mirnHeading + mirnText;
        QTest::newRow("tool only, no heading") << false << QByteArray() << mirnText;
        QTest::newRow("no bridge") << true << QByteArray("none") << launchLine;
        // The tool succeeds here, but its answer only says there is nothing to tell. That sentence
        // must not reach the notes as if it were a fact. The spaces are written as %20 in the
        // scenario.
        QTest::newRow("no workspace") << true << QByteArray("text:No%20workspace%20meetings") << launchLine;
        // A failing or hanging tool costs only its own part: the local lines still come back, with
        // no error text and no heading.
        QTest::newRow("tool fails") << true << QByteArray("fail") << launchLine;
        QTest::newRow("tool hangs") << true << QByteArray("hang") << launchLine;
        QTest::newRow("nothing at all") << false << QByteArray("empty") << QString();
    }
    void combinesLocalLinesAndTheTool() {
        QFETCH(bool, local);
        QFETCH(QByteArray, scenario);
        QFETCH(QString, expected);
        AnswersRig rig;
        if (scenario == "hang")
            MirnBridgeTestSeam::setTimeScale(0.05); // given up after 1 s
        // An empty scenario leaves the variable unset, which selects the fake tool's default text.
        // "none" is handled below by passing no bridge at all.
        if (scenario != "none" && !scenario.isEmpty())
            rig.tools.set("FAKE_MIRN_CONTEXT", scenario);
        std::optional<MirnBridge> bridge;
        if (scenario != "none")
            bridge = MirnBridge{test::fakeProgram(QStringLiteral("mirn"))};
        auto index = std::make_shared<SharedLocalMemory>();
        // Called without a model or settings: everything the notes depend on is passed in, so each
        // row controls it fully.
        const QString notes = AnswersRig::wait(MemoryNotes::combinedNotes(
            QStringLiteral("When is the launch?"), index, local ? launchMemory() : LearnedMemory(), {}, bridge));
        QCOMPARE(notes, expected);
    }

    // The source decides whether the tool runs, not the setting.
    void notesFromASourceStartTheToolOnlyForMirn_data() {
        QTest::addColumn<bool>("useMirn");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("toolCalls");
        QTest::newRow("built-in, setting on") << true << "builtIn" << 0;
        QTest::newRow("mirn, setting off") << false << "mirn" << 1;
    }
    void notesFromASourceStartTheToolOnlyForMirn() {
        QFETCH(bool, useMirn);
        QFETCH(QString, from);
        QFETCH(int, toolCalls);
        AnswersRig rig;
        rig.withMirn();
        Settings::setValue(QStringLiteral("useMirn"), useMirn);
        AppModel &model = rig.build();
        model.setMemory(launchMemory());
        // Building the model or setting its memory could already have run the tool, so only the
        // difference from here on is compared.
        const int before = contextCalls(rig);
        const MemorySource source = from == QLatin1String("mirn") ? MemorySource::Mirn : MemorySource::BuiltIn;
        const QString notes =
            AnswersRig::wait(model.memoryNotes()->memoryNotes(QStringLiteral("launch"), source));
        QCOMPARE(contextCalls(rig) - before, toolCalls);
        // Local lines come first with either source, so this holds whether or not the tool's text
        // follows them.
        QVERIFY(notes.startsWith(launchLine));
    }

    void prefetchedNotesServeOnlyTheSameTextAndSource() {
        AnswersRig rig;
        rig.withMirn();
        Settings::setValue(QStringLiteral("useMirn"), false);
        AppModel &model = rig.build();
        model.setMemory(launchMemory());
        MemoryNotes &notes = *model.memoryNotes();
        // "N" is a text that could never be built from this memory, so each result below shows
        // whether it was the prefetch or fresh notes.
        notes.setDraftNotes(MemoryNotes::DraftNotes{QStringLiteral("When is the launch?"), QStringLiteral("N"),
                                                    MemorySource::BuiltIn});
        QCOMPARE(AnswersRig::wait(notes.memoryNotes(QStringLiteral("When is the launch?"))), QStringLiteral("N"));
        // The match is exact: a different capital here, or a leading space in the next check, is
        // another question and gets fresh notes.
        QCOMPARE(AnswersRig::wait(notes.memoryNotes(QStringLiteral("when is the launch?"))), launchLine);
        QCOMPARE(AnswersRig::wait(notes.memoryNotes(QStringLiteral(" When is the launch?"))), launchLine);
        QCOMPARE(contextCalls(rig), 0);
        // Another source: built afresh, with the tool.
        model.settings()->setUseMirn(true);
        // The question is the same as the prefetched one, but the setting now makes Mirn the
        // current source while the prefetch was stored for the built-in one. Both must match, or
        // the answer would miss the tool's text.
        QCOMPARE(AnswersRig::wait(notes.memoryNotes(QStringLiteral("When is the launch?"))),
                 launchLine + MemoryNotes::mirnHeading + mirnText);
        QCOMPARE(contextCalls(rig), 1);
        QVERIFY(notes.draftNotes()); // reading never replaces the prefetch
    }

    void draftWarmUpNeedsSixCharacters_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("prefetched");
        // Length is measured after trimming: "abcde" has five characters although the raw draft
        // has more. The next row sits exactly on the limit of six.
        QTest::newRow("five after trimming") << "  abcde \n" << true << false;
        QTest::newRow("six") << " abcdef " << true << true;
        QTest::newRow("not configured") << "abcdefgh" << false << false;
    }
    void draftWarmUpNeedsSixCharacters() {
        QFETCH(QString, draft);
        QFETCH(bool, configured);
        QFETCH(bool, prefetched);
        AnswersRig rig;
        if (configured)
            rig.withCompatibleProvider();
        AppModel &model = rig.build();
        model.memoryNotes()->draftChanged(draft);
        // The prefetch starts only after the pause, so a shorter wait would let the rows that
        // expect none pass without proving anything. The extra 300 ms leave time for the notes to
        // be built.
        QTest::qWait(int(MemoryNotes::warmUpPause.count()) + 300);
        QCOMPARE(model.memoryNotes()->draftNotes().has_value(), prefetched);
        if (prefetched)
            QCOMPARE(model.memoryNotes()->draftNotes()->query, draft.trimmed());
    }

    // Typing faster than the pause fetches notes only for the last text.
    void fastTypingPrefetchesOnlyTheLastText() {
        AnswersRig rig;
        rig.withMirn().withCompatibleProvider();
        Settings::setValue(QStringLiteral("useMirn"), true);
        AppModel &model = rig.build();
        model.setMemory(launchMemory());
        const QString last = QStringLiteral("When is the launch?");
        // The lengths are 8, 12 and 16 of 19 characters. Each of these drafts has at least six
        // characters after trimming, so only the pause keeps them from being fetched.
        for (int n = 8; n <= last.size(); n += 4) {
            model.memoryNotes()->draftChanged(last.left(n));
            // This has to stay shorter than warmUpPause. Otherwise a partial draft would start its
            // own fetch and the count below would exceed 1.
            QTest::qWait(60);
        }
        model.memoryNotes()->draftChanged(last);
        QVERIFY(QTest::qWaitFor([&] { return model.memoryNotes()->draftNotes().has_value(); }, 5000));
        const MemoryNotes::DraftNotes notes = *model.memoryNotes()->draftNotes();
        QCOMPARE(notes.query, last);
        QCOMPARE(notes.source, MemorySource::Mirn);
        QCOMPARE(notes.notes, launchLine + MemoryNotes::mirnHeading + mirnText);
        // Leaves time for a stray fetch of an earlier draft to show up before the runs are
        // counted.
        QTest::qWait(100);
        QCOMPARE(contextCalls(rig), 1);
        // Sending that text now takes the prefetched notes.
        QCOMPARE(AnswersRig::wait(model.memoryNotes()->memoryNotes(last)), notes.notes);
        // The count is still 1 after the send, which proves the notes came from the prefetch: a
        // fresh build would give the same text but run the tool again.
        QCOMPARE(contextCalls(rig), 1);
    }

    void cardLookupJoinsToldBriefsAndMemory() {
        AnswersRig rig;
        AppModel &model = rig.build();
        const HintEngine::ContextLookup empty = model.memoryNotes()->cardContextLookup(std::nullopt);
        // With nothing told and nothing remembered the result is an empty string, without a
        // heading that announces no content.
        QCOMPARE(AnswersRig::wait(empty(QStringLiteral("launch"), CancelToken())), QString());
        // Told notes alone come back unchanged.
        const HintEngine::ContextLookup told =
            model.meetingContext()->cardContextLookup(QStringLiteral("Told: Ann owns the launch."));
        QCOMPARE(AnswersRig::wait(told(QStringLiteral("launch"), CancelToken())),
                 QStringLiteral("Told: Ann owns the launch."));

        // Long notes are cut to 2,500 characters under their heading; the look-up
        // keeps what it captured, not later changes.
        LearnedMemory memory;
        // Each sentence has at least 323 characters, so twelve make over 3,800, well past the
        // limit of 2,500. The number keeps them from being duplicates of one another.
        for (int i = 0; i < 12; ++i)
            memory.remember({QStringLiteral("The launch plan step %1 ").arg(i) + QString(300, QLatin1Char('x'))},
                            QStringLiteral("Planning"), QDateTime(QDate(2025, 3, 3), QTime(12, 0), Qt::UTC));
        model.setMemory(memory);
        const HintEngine::ContextLookup full = model.memoryNotes()->cardContextLookup(QStringLiteral("T"));
        // The memory is emptied after the look-up was made but before it runs, so notes in its
        // result can only come from what it captured.
        model.setMemory(LearnedMemory());
        const QString text = AnswersRig::wait(full(QStringLiteral("launch plan"), CancelToken()));
        QVERIFY(text.startsWith(QStringLiteral("T\n\n") + MemoryNotes::cardMemoryHeading));
        // The 3 stands for "T" and the two line breaks. Only the notes are cut to the limit; the
        // told text and the heading come on top.
        QCOMPARE(text.size(), 3 + MemoryNotes::cardMemoryHeading.size() + MemoryNotes::cardMemoryCharacters);
    }

    void cardLookupOutlivesTheModel() {
        AnswersRig rig;
        AppModel &model = rig.build();
        model.setMemory(launchMemory());
        const HintEngine::ContextLookup lookup = model.memoryNotes()->cardContextLookup(std::nullopt);
        // Destroys the model before the look-up runs, so the look-up must own all it needs. The
        // model reference above is dangling from here on and must not be used.
        rig.model.reset();
        QCOMPARE(AnswersRig::wait(lookup(QStringLiteral("launch"), CancelToken())),
                 MemoryNotes::cardMemoryHeading + launchLine);
    }
};

// Runs with a QCoreApplication, so no display is needed, while the timers and child processes
// still have their event loop.
QTEST_GUILESS_MAIN(TestMemoryNotes)
#include "tst_memorynotes.moc"
