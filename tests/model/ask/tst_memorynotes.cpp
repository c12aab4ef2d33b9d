// The memory notes answers start from, the notes prefetched while typing,
// and the hint engine's card look-up, with the fake memory tool as a child process.
#include "support/TestMain.h"
#include "support/AnswersRig.h"

#include "base/JSON.h"
#include "briefing/ContextBrief.h"
#include "llm/LanguageRunner.h"
#include "llm/ResilientRunner.h"
#include "llm/ToolLoopRunner.h"
#include "telemetry/LoggedRunner.h"

#include <QTest>
#include <atomic>

using namespace doduvadiv;
using test::AnswersRig;

namespace {
// One fact, dated 3 March 2025 and taken from "Planning". launchLine below is exactly how this
// fact is expected to read in the notes, so the text, source and date here have to change together
// with it.
LearnedMemory launchMemory() {
    LearnedMemory memory;
    memory.remember({QStringLiteral("The launch moves to May")}, QStringLiteral("Planning"),
                    QDateTime(QDate(2025, 3, 3), QTime(12, 0), Qt::UTC));
    return memory;
}
// Compared as a whole string, with no line break at its end. The tests that expect both memories
// append MemoryNotes::mirnHeading directly, so whatever separates the two parts has to be in that
// heading.
const QString launchLine = QStringLiteral("- (2025-03-03, Planning) The launch moves to May");
// The text expected from the fake tool when FAKE_MIRN_CONTEXT is not set. Its final line break
// counts: the notes are expected to pass it on untrimmed.
const QString mirnText = QStringLiteral("- The launch moved to May (from meetings)\n");

// Tasks get the same creation time, so an order seen in a result cannot come from createdAt; the
// sample question test relies on the order in which they are stored.
WorkItem task(const QString &title, bool done) {
    WorkItem item;
    item.id = JSON::newUUID();
    item.title = title;
    item.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    item.done = done;
    return item;
}
// Builds a half-hour meeting (1800 s) from 10:00 UTC on the given day of March 2025. A higher day
// is a newer meeting; the day must be 1 to 31 for the date to be valid.
MeetingRecord meetingOn(int day, const QString &title) {
    const QDateTime start(QDate(2025, 3, day), QTime(10, 0), Qt::UTC);
    return MeetingRecord(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(1800), {}, {}, {},
                         std::nullopt, std::nullopt);
}
// A memory of `lines` facts that all match "launch".
LearnedMemory launchFacts(int lines) {
    LearnedMemory memory;
    // The number keeps the texts distinct: launchFacts(3) remembers steps 0, 1 and 2, which the
    // comparison test counts as three notes.
    for (int i = 0; i < lines; ++i)
        memory.remember({QStringLiteral("The launch step %1 is set").arg(i)}, QStringLiteral("Planning"),
                        QDateTime(QDate(2025, 3, 3), QTime(12, 0), Qt::UTC));
    return memory;
}

// Counts the warm-ups that reach it; answers nothing else.
class WarmUpCounter : public LLMRunner {
public:
    using LLMRunner::run;
    // Held through a pointer because warmUp() is const and still has to count; atomic, so the
    // count holds up whichever thread the warm-up runs on.
    std::shared_ptr<std::atomic<int>> warmed = std::make_shared<std::atomic<int>>(0);
    QCoro::Task<QString> run(QString, LLMMode, CancelToken) const override { co_return QString(); }
    QCoro::Task<void> warmUp() const override {
        ++*warmed;
        co_return;
    }
};
using Wrap = std::function<LLMRunnerPtr(LLMRunnerPtr)>;
// Counts the recorded runs of the fake tool whose first argument is "context", so other
// subcommands do not disturb the numbers. value(0) gives an empty string for a run without
// arguments, where at(0) would be out of range.
int contextCalls(const AnswersRig &rig) {
    int n = 0;
    for (const QStringList &args : rig.tools.calls())
        n += args.value(0) == QLatin1String("context");
    return n;
}
} // namespace
// Lets QTest::addColumn and QFETCH carry a std::function inside a QVariant. The macro specialises
// a Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Wrap)

class TestMemoryNotes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sourceFollowsTheToolAndTheSetting_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("useMirn");
        QTest::addColumn<QString>("source");
        // The setting is on here, so this row shows that wanting the tool is not enough when it is
        // not installed.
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
        // Stored before build(), so the model already finds the value when it is created.
        Settings::setValue(QStringLiteral("useMirn"), useMirn);
        AppModel &model = rig.build();
        QCOMPARE(rawValue(model.memory()->memorySource()), source);
    }

    // Local lines and the tool's text, each alone or both with the heading.
    void combinesLocalLinesAndTheTool_data() {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QByteArray>("scenario"); // FAKE_MIRN_CONTEXT; "none": no bridge
        QTest::addColumn<QString>("expected");
        // An empty scenario leaves the environment variable alone, and the fake tool gives its
        // default text.
        QTest::newRow("both") << true << QByteArray() << launchLine + MemoryNotes::mirnHeading + mirnText;
        // The heading divides the two parts, so it is left out when there are no local lines to
        // divide from.
        QTest::newRow("tool only, no heading") << false << QByteArray() << mirnText;
        QTest::newRow("no bridge") << true << QByteArray("none") << launchLine;
        // The tool does answer here, but with a message instead of notes; that message must not
        // end up among the notes. %20 stands for a space.
        QTest::newRow("no workspace") << true << QByteArray("text:No%20workspace%20meetings") << launchLine;
        QTest::newRow("tool fails") << true << QByteArray("fail") << launchLine;
        QTest::newRow("tool hangs") << true << QByteArray("hang") << launchLine;
        // Two empty parts must give an empty string, without a lone heading.
        QTest::newRow("nothing at all") << false << QByteArray("empty") << QString();
    }
    void combinesLocalLinesAndTheTool() {
        QFETCH(bool, local);
        QFETCH(QByteArray, scenario);
        QFETCH(QString, expected);
        // No model is built in this test. The rig supplies the environment of the fake tool, and
        // combinedNotes() gets its memory and bridge directly as arguments, so the useMirn setting
        // plays no part.
        AnswersRig rig;
        // With a scale of 0.05 the 1 s waited here stands for 20 s at full length (20 × 0.05 = 1).
        if (scenario == "hang")
            MirnBridgeTestSeam::setTimeScale(0.05); // given up after 1 s
        // "none" is a word of this test, not a scenario the tool is given; it is handled below by
        // passing no bridge.
        if (scenario != "none" && !scenario.isEmpty())
            rig.tools.set("FAKE_MIRN_CONTEXT", scenario);
        std::optional<MirnBridge> bridge;
        if (scenario != "none")
            bridge = MirnBridge{test::fakeProgram(QStringLiteral("mirn"))};
        // A new index for each row, so nothing indexed for one row can turn up in the next.
        auto index = std::make_shared<SharedLocalMemory>();
        const QString notes = AnswersRig::wait(MemoryNotes::combinedNotes(
            QStringLiteral("When is the launch?"), index, local ? launchMemory() : LearnedMemory(), {}, bridge));
        QCOMPARE(notes, expected);
        // The tool given up on ends, and what ran it is freed, before the test does.
        QTRY_VERIFY_WITH_TIMEOUT(test::noChildProcesses(), 30000);
    }

    // The source decides whether the tool runs, not the setting.
    void notesFromASourceStartTheToolOnlyForMirn_data() {
        QTest::addColumn<bool>("useMirn");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("toolCalls");
        // In both rows the setting says the opposite of the source asked for, so code that looked
        // at the setting would fail them both.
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
        model.memory()->setLearned(launchMemory());
        // Compared as a difference, so a tool run during the model's start would not be counted
        // against memoryNotes().
        const int before = contextCalls(rig);
        const MemorySource source = from == QLatin1String("mirn") ? MemorySource::Mirn : MemorySource::BuiltIn;
        const QString notes =
            AnswersRig::wait(model.memoryNotes()->memoryNotes(QStringLiteral("launch"), source));
        QCOMPARE(contextCalls(rig) - before, toolCalls);
        // Only the start is compared, because with the mirn source the tool's text follows the
        // local line.
        QVERIFY(notes.startsWith(launchLine));
    }

    void prefetchedNotesServeOnlyTheSameTextAndSource() {
        AnswersRig rig;
        rig.withMirn();
        Settings::setValue(QStringLiteral("useMirn"), false);
        AppModel &model = rig.build();
        model.memory()->setLearned(launchMemory());
        MemoryNotes &notes = *model.memoryNotes();
        // "N" is a marker that building the notes from this memory would not give. Getting it back
        // proves the prefetch was used; getting launchLine proves the notes were built afresh.
        notes.setDraftNotes(MemoryNotes::DraftNotes{QStringLiteral("When is the launch?"), QStringLiteral("N"),
                                                    MemorySource::BuiltIn});
        QCOMPARE(AnswersRig::wait(notes.memoryNotes(QStringLiteral("When is the launch?"))), QStringLiteral("N"));
        // The match is exact: a different case here, and a leading space in the next check, are
        // enough to miss the prefetch, even though the question means the same.
        QCOMPARE(AnswersRig::wait(notes.memoryNotes(QStringLiteral("when is the launch?"))), launchLine);
        QCOMPARE(AnswersRig::wait(notes.memoryNotes(QStringLiteral(" When is the launch?"))), launchLine);
        // The misses above were built from the local memory, since the source is still the
        // built-in one.
        QCOMPARE(contextCalls(rig), 0);
        // Another source: built afresh, with the tool.
        model.settings()->setUseMirn(true);
        QCOMPARE(AnswersRig::wait(notes.memoryNotes(QStringLiteral("When is the launch?"))),
                 launchLine + MemoryNotes::mirnHeading + mirnText);
        QCOMPARE(contextCalls(rig), 1);
        QVERIFY(notes.draftNotes()); // reading never replaces the prefetch
    }

    // Every wrapper passes a warm-up on to what it wraps (the resilient one
    // to its primary only).
    void warmUpPassesThroughTheWrappers_data() {
        QTest::addColumn<Wrap>("wrap");
        QTest::newRow("logging") << Wrap([](LLMRunnerPtr r) -> LLMRunnerPtr {
            return std::make_shared<LoggedRunner>(r, QStringLiteral("chat"), QStringLiteral("test"), nullptr);
        });
        QTest::newRow("language") << Wrap([](LLMRunnerPtr r) -> LLMRunnerPtr {
            return std::make_shared<LanguageRunner>(r, QStringLiteral("German"));
        });
        // The fallback is a counter of its own, so a warm-up sent there instead of to the primary
        // would leave the inner count at 0 and fail the test.
        QTest::newRow("resilient") << Wrap([](LLMRunnerPtr r) -> LLMRunnerPtr {
            return std::make_shared<ResilientRunner>(r, std::make_shared<WarmUpCounter>(), 20);
        });
        // Built from the inside out: logging sits next to the runner, the language wrapper around
        // that, and the resilient one outermost, here with no fallback.
        QTest::newRow("all three, as the model builds them") << Wrap([](LLMRunnerPtr r) -> LLMRunnerPtr {
            LLMRunnerPtr logged = std::make_shared<LoggedRunner>(r, QStringLiteral("chat"), QStringLiteral("test"), nullptr);
            LLMRunnerPtr language = std::make_shared<LanguageRunner>(logged, QStringLiteral("German"));
            return std::make_shared<ResilientRunner>(language, nullptr, 20);
        });
    }
    void warmUpPassesThroughTheWrappers() {
        QFETCH(Wrap, wrap);
        const auto inner = std::make_shared<WarmUpCounter>();
        const LLMRunnerPtr outer = wrap(inner);
        AnswersRig::wait(outer->warmUp());
        // Exactly one: a wrapper that swallows the warm-up gives 0, one that passes it on twice
        // gives 2.
        QCOMPARE(inner->warmed->load(), 1);
    }

    // Typing in the composer warms up the chat runner, through the model's
    // own wrappers (logging, and the reply language here).
    void draftChangedWarmsUpTheChatRunner() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        // A language together with the setting below is what makes the model put a LanguageRunner
        // around the chat runner, which the cast further down checks.
        rig.language = QStringLiteral("de");
        Settings::setValue(QStringLiteral("aiFollowsAppLanguage"), true);
        const auto chat = std::make_shared<WarmUpCounter>();
        const auto fast = rig.fast;
        // Only the chat purpose gets the counter, so a warm-up sent to a runner for another
        // purpose would not be counted. The lambda holds its own pointers to both runners and does
        // not refer back to the rig.
        rig.runnerFor = [chat, fast](Purpose p) -> LLMRunnerPtr {
            return p == Purpose::Chat ? LLMRunnerPtr(chat) : LLMRunnerPtr(fast);
        };
        AppModel &model = rig.build();
        // Checked first, because otherwise the count below could be right without the warm-up
        // having passed through a wrapper.
        QVERIFY(dynamic_cast<const LanguageRunner *>(model.runners().runner(Purpose::Chat).get()));
        model.memoryNotes()->draftChanged(QStringLiteral("When is the launch?"));
        // The warm-up happens after a pause in typing, not inside draftChanged(). The arrival of
        // the prefetched notes is the sign that the pause is over and the count can be read.
        QVERIFY(QTest::qWaitFor([&] { return model.memoryNotes()->draftNotes().has_value(); }, 10000));
        QCOMPARE(chat->warmed->load(), 1);
    }

    // Without a replacement, the chat runner of an API provider is the tool
    // loop behind the logging wrapper: the warm-up lands there.
    void chatRunnerOfAnAPIProviderIsTheToolLoop() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        AppModel &model = rig.build(false);
        const LLMRunnerPtr chat = model.runners().runner(Purpose::Chat);
        const auto *logged = dynamic_cast<const LoggedRunner *>(chat.get());
        // QVERIFY leaves the test when the cast failed, so the next line cannot follow a null
        // pointer.
        QVERIFY(logged);
        QVERIFY(dynamic_cast<const ToolLoopRunner *>(logged->base.get()));
    }

    void draftWarmUpNeedsSixCharacters_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("prefetched");
        // The length is taken after trimming: this draft is nine characters long but leaves
        // "abcde", which is five, while " abcdef " in the next row leaves six.
        QTest::newRow("five after trimming") << "  abcde \n" << true << false;
        QTest::newRow("six") << " abcdef " << true << true;
        // Long enough at eight characters, so the missing provider is the only reason for no
        // prefetch.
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
        // A prefetch is waited for; its absence only past the pause and a margin.
        if (prefetched)
            QVERIFY(QTest::qWaitFor([&] { return model.memoryNotes()->draftNotes().has_value(); }, 10000));
        else
            QTest::qWait(int(MemoryNotes::warmUpPause.count()) + 300);
        QCOMPARE(model.memoryNotes()->draftNotes().has_value(), prefetched);
        // The trimmed text is stored as the query: " abcdef " is kept as "abcdef". As the look-up
        // compares exactly, this is the text that finds the notes again.
        if (prefetched)
            QCOMPARE(model.memoryNotes()->draftNotes()->query, draft.trimmed());
    }

    // Typing faster than the pause fetches notes only for the last text.
    void fastTypingPrefetchesOnlyTheLastText() {
        AnswersRig rig;
        rig.withMirn().withCompatibleProvider();
        Settings::setValue(QStringLiteral("useMirn"), true);
        AppModel &model = rig.build();
        model.memory()->setLearned(launchMemory());
        const QString last = QStringLiteral("When is the launch?");
        // The question has 19 characters, so this sends its first 8, 12 and 16, and the full text
        // follows after the loop. Each prefix has at least six characters after trimming and would
        // start a prefetch of its own if the typing stopped there.
        for (int n = 8; n <= last.size(); n += 4) {
            model.memoryNotes()->draftChanged(last.left(n));
            // Has to stay shorter than MemoryNotes::warmUpPause, or a prefix would get its own
            // prefetch and the single tool call expected below would become several.
            QTest::qWait(60);
        }
        model.memoryNotes()->draftChanged(last);
        QVERIFY(QTest::qWaitFor([&] { return model.memoryNotes()->draftNotes().has_value(); }, 5000));
        const MemoryNotes::DraftNotes notes = *model.memoryNotes()->draftNotes();
        QCOMPARE(notes.query, last);
        QCOMPARE(notes.source, MemorySource::Mirn);
        QCOMPARE(notes.notes, launchLine + MemoryNotes::mirnHeading + mirnText);
        // Leaves time for a late fetch of an earlier prefix to show up in the count.
        QTest::qWait(100);
        QCOMPARE(contextCalls(rig), 1);
        // Sending that text now takes the prefetched notes.
        QCOMPARE(AnswersRig::wait(model.memoryNotes()->memoryNotes(last)), notes.notes);
        // Still one: the question was answered from the prefetch, without another run of the tool.
        QCOMPARE(contextCalls(rig), 1);
    }

    void cardLookupJoinsToldBriefsAndMemory() {
        AnswersRig rig;
        AppModel &model = rig.build();
        // With nothing told and nothing learned the look-up can still be called, and gives an
        // empty string without a heading.
        const HintEngine::ContextLookup empty = model.memoryNotes()->cardContextLookup(std::nullopt);
        QCOMPARE(AnswersRig::wait(empty(QStringLiteral("launch"), CancelToken())), QString());
        // Told notes alone come back unchanged.
        const HintEngine::ContextLookup told =
            model.meetingContext()->cardContextLookup(QStringLiteral("Told: Ann owns the launch."));
        QCOMPARE(AnswersRig::wait(told(QStringLiteral("launch"), CancelToken())),
                 QStringLiteral("Told: Ann owns the launch."));

        // Long notes are cut to 2,500 characters under their heading; the look-up
        // keeps what it captured, not later changes.
        LearnedMemory memory;
        // Twelve facts of more than 300 characters come to over 3,600, well past the limit, so the
        // cut is sure to be needed.
        for (int i = 0; i < 12; ++i)
            memory.remember({QStringLiteral("The launch plan step %1 ").arg(i) + QString(300, QLatin1Char('x'))},
                            QStringLiteral("Planning"), QDateTime(QDate(2025, 3, 3), QTime(12, 0), Qt::UTC));
        model.memory()->setLearned(memory);
        const HintEngine::ContextLookup full = model.memoryNotes()->cardContextLookup(QStringLiteral("T"));
        // The memory is emptied after the look-up was made and before it is called. If it read the
        // model's memory at call time, the text below would lack its notes.
        model.memory()->setLearned(LearnedMemory());
        const QString text = AnswersRig::wait(full(QStringLiteral("launch plan"), CancelToken()));
        QVERIFY(text.startsWith(QStringLiteral("T\n\n") + MemoryNotes::cardMemoryHeading));
        // The 3 is "T" and the two line breaks after it. The limit applies to the notes alone;
        // what was told and the heading come on top of it.
        QCOMPARE(text.size(), 3 + MemoryNotes::cardMemoryHeading.size() + MemoryNotes::cardMemoryCharacters);
    }

    void cardLookupOutlivesTheModel() {
        AnswersRig rig;
        AppModel &model = rig.build();
        model.memory()->setLearned(launchMemory());
        const HintEngine::ContextLookup lookup = model.memoryNotes()->cardContextLookup(std::nullopt);
        // Destroys the model before the look-up is first called, so the look-up must own what it
        // needs and must not reach back into the model.
        rig.model.reset();
        // With nothing told, the text starts directly at the heading, without the blank line that
        // divides it from told notes.
        QCOMPARE(AnswersRig::wait(lookup(QStringLiteral("launch"), CancelToken())),
                 MemoryNotes::cardMemoryHeading + launchLine);
    }

    void sampleQuestionsAreOpenTasksThenNewestMeetings_data() {
        QTest::addColumn<QStringList>("openTasks");
        QTest::addColumn<int>("meetings");
        QTest::addColumn<QStringList>("expected");
        // Newest first: of five meetings, days 5, 4 and 3 are asked about and days 2 and 1 are
        // left out.
        const QStringList decided{QStringLiteral("What was decided in Day 5?"),
                                  QStringLiteral("What was decided in Day 4?"),
                                  QStringLiteral("What was decided in Day 3?")};
        QTest::newRow("two tasks, five meetings")
            << QStringList{"Send the deck", "Book the room"} << 5
            << QStringList{"Send the deck", "Book the room"} + decided;
        // The fourth task is dropped although there are no meetings to take its place. Together
        // the rows show at most three tasks and five questions in all: 2 + 3, 3 + 0 and 3 + 2.
        QTest::newRow("four tasks, no meetings") << QStringList{"A", "B", "C", "D"} << 0 << QStringList{"A", "B", "C"};
        QTest::newRow("three tasks: two meetings") << QStringList{"A", "B", "C"} << 5
                                                   << QStringList{"A", "B", "C"} + decided.mid(0, 2);
        QTest::newRow("nothing") << QStringList{} << 0 << QStringList{};
    }
    void sampleQuestionsAreOpenTasksThenNewestMeetings() {
        QFETCH(QStringList, openTasks);
        QFETCH(int, meetings);
        QFETCH(QStringList, expected);
        AnswersRig rig;
        AppModel &model = rig.build();
        // A finished task comes first and another follows each open one, so picking by position
        // instead of by the done flag would give wrong questions.
        std::vector<WorkItem> items{task(QStringLiteral("Finished first"), true)};
        for (const QString &title : openTasks) {
            items.push_back(task(title, false));
            items.push_back(task(title + QStringLiteral(" (done)"), true));
        }
        model.data()->setWorkItems(items);
        std::vector<MeetingRecord> records;
        for (int day = 1; day <= meetings; ++day)
            records.push_back(meetingOn(day, QStringLiteral("Day %1").arg(day)));
        // Five meetings end up stored as days 5, 2, 3, 4, 1, which is sorted in neither direction,
        // so the code under test has to sort by date itself. The check is needed because front()
        // and back() of an empty vector are undefined.
        if (!records.empty())
            std::swap(records.front(), records.back()); // stored order is not the order asked
        model.meetings()->setMeetings(records);
        QCOMPARE(model.memoryNotes()->sampleMemoryQuestions(), expected);
    }

    // mirn is measured when installed, even switched off, and first; notes are
    // counted by "- " lines and by the tool's claim headings.
    void comparisonCountsNotesPerMemory_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QByteArray>("mirnOutput"); // percent-encoded
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<double>("mirnNotes");
        QTest::addColumn<int>("mirnAnswered");
        QTest::newRow("not installed") << false << QByteArray() << QStringList{"builtIn"} << 0.0 << 0;
        // The fake tool gives the same two claims for both questions, so the average is (2 + 2) /
        // 2 = 2 and both count as answered. %0A is a line break.
        QTest::newRow("two claims") << true << QByteArray("### claim.%20one%0A### claim.%20two%0A")
                                    << QStringList{"mirn", "builtIn"} << 2.0 << 2;
        // A "- " line counts as a note in the local memory but not in the tool's text, where only
        // the claim headings count.
        QTest::newRow("text without claims") << true << QByteArray("- something said%0A")
                                             << QStringList{"mirn", "builtIn"} << 0.0 << 0;
    }
    void comparisonCountsNotesPerMemory() {
        QFETCH(bool, installed);
        QFETCH(QByteArray, mirnOutput);
        QFETCH(QStringList, rows);
        QFETCH(double, mirnNotes);
        QFETCH(int, mirnAnswered);
        AnswersRig rig;
        if (installed)
            rig.withMirn();
        rig.tools.set("FAKE_MIRN_CONTEXT", "text:" + mirnOutput);
        Settings::setValue(QStringLiteral("useMirn"), false);
        AppModel &model = rig.build();
        model.memory()->setLearned(launchFacts(3));
        // The first question matches the three facts, the second none of them, which gives the
        // built-in row both an answered and an unanswered question.
        const std::vector<MemoryComparison> result = AnswersRig::wait(
            model.memoryNotes()->compareMemories({QStringLiteral("launch step"), QStringLiteral("zebra crossing")}));
        QStringList ids;
        for (const MemoryComparison &row : result)
            ids.append(row.id());
        QCOMPARE(ids, rows);
        // The built-in memory comes last whether or not the tool is installed. The comparison of
        // the ids above has already made sure that there is a last row.
        const MemoryComparison &builtIn = result.back();
        QCOMPARE(builtIn.asked, 2);
        // An average over the questions asked, including those without notes: (3 + 0) / 2 = 1.5.
        QCOMPARE(builtIn.notes, 1.5); // three lines, then none
        QCOMPARE(builtIn.answered, 1);
        QVERIFY(builtIn.milliseconds > 0);
        QVERIFY(builtIn.sample.startsWith(QStringLiteral("- (2025-03-03, Planning) The launch step")));
        if (installed) {
            const MemoryComparison &mirn = result.front();
            QCOMPARE(mirn.notes, mirnNotes);
            QCOMPARE(mirn.answered, mirnAnswered);
            QCOMPARE(mirn.asked, 2);
            // One run of the tool for each of the two questions, even though the setting is off.
            QCOMPARE(contextCalls(rig), 2); // the tool, not the local notes
        }
    }

    void comparisonSampleStartsAtTheFirstClaim_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("sample");
        const QString long1000 = QString(1000, QLatin1Char('a'));
        const QString claim = QStringLiteral("### claim. ") + QString(800, QLatin1Char('b'));
        // Without a claim heading the sample is simply the first 600 characters. Plain letters
        // need no percent-encoding.
        QTest::newRow("no marker") << long1000.toUtf8() << long1000.left(600);
        // The 100 letters before the heading are skipped. The sample is the 11 characters of "###
        // claim. " and then 589 of the 800 letters, 600 in all. The text is encoded because of its
        // spaces and # signs.
        QTest::newRow("marker at 100") << (QString(100, QLatin1Char('a')) + claim).toUtf8().toPercentEncoding()
                                       << claim.left(600);
    }
    void comparisonSampleStartsAtTheFirstClaim() {
        QFETCH(QByteArray, output);
        QFETCH(QString, sample);
        AnswersRig rig;
        rig.withMirn();
        rig.tools.set("FAKE_MIRN_CONTEXT", "text:" + output);
        AppModel &model = rig.build();
        const std::vector<MemoryComparison> result = AnswersRig::wait(
            model.memoryNotes()->compareMemories({QStringLiteral("first"), QStringLiteral("second")}));
        // Makes sure the sample below is the tool's and not the built-in memory's.
        QCOMPARE(result.front().source, MemorySource::Mirn);
        QCOMPARE(result.front().sample, sample);
    }

    void comparisonWithoutQuestionsIsAllZeros() {
        AnswersRig rig;
        rig.withMirn();
        AppModel &model = rig.build();
        model.memory()->setLearned(launchFacts(2));
        const std::vector<MemoryComparison> result = AnswersRig::wait(model.memoryNotes()->compareMemories({}));
        // Both memories still get a row, so a caller finds the same rows with or without
        // questions.
        QCOMPARE(result.size(), std::size_t(2));
        for (const MemoryComparison &row : result) {
            // With no questions there is nothing to divide by; the averages must come out as 0 and
            // not as the NaN that 0.0 / 0 would give.
            QCOMPARE(row.milliseconds, 0.0);
            QCOMPARE(row.notes, 0.0);
            QCOMPARE(row.answered, 0);
            QCOMPARE(row.asked, 0);
            QCOMPARE(row.sample, QString());
        }
        QCOMPARE(contextCalls(rig), 0);
    }

    void comparisonCountsAHangingToolAsNoNotes() {
        AnswersRig rig;
        MirnBridgeTestSeam::setTimeScale(0.05); // given up after 1 s
        rig.withMirn();
        rig.tools.set("FAKE_MIRN_CONTEXT", "hang");
        AppModel &model = rig.build();
        const std::vector<MemoryComparison> result =
            AnswersRig::wait(model.memoryNotes()->compareMemories({QStringLiteral("launch")}));
        QCOMPARE(result.front().source, MemorySource::Mirn);
        QCOMPARE(result.front().answered, 0);
        // Half of the shortened 1 s wait, which leaves room for timing differences while still
        // showing that the time spent on a tool given up on is counted.
        QVERIFY(result.front().milliseconds >= 500); // the wait is part of the time
        QTRY_VERIFY_WITH_TIMEOUT(test::noChildProcesses(), 30000); // the tool given up on ends first
    }
};

// The .moc file included below holds the meta-object code for the Q_OBJECT class. As the class is
// defined in a .cpp file and not in a header, it has to be included here for the test to link.
DODUVADIV_TEST_GUILESS_MAIN(TestMemoryNotes)
#include "tst_memorynotes.moc"
