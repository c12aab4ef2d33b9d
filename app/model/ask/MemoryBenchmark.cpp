/*
 * Measures how different ways of giving the model context affect its answers. runBenchmark reads
 * questions from a JSON file, runs each one against the selected setups in turn, saves the results
 * after every run and ends the process with a status. A single run gathers notes and prepared
 * context, builds the prompt for the setup's mode, streams the answer and turns a failure of that
 * part into a result with an error. Stream callbacks report to shared, locked collectors, which
 * the run reads once the answer is complete.
 */
#include "model/ask/MemoryBenchmark.h"

#include "model/agent/AgentRun.h"
#include "model/agent/AgentSetup.h"
#include "model/ask/AskPipeline.h"
#include "model/memory/MemoryNotes.h"
#include "model/meetings/BackgroundIndex.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/settings/Runners.h"

#include "agent/ChatContext.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "base/ThreadPools.h"
#include "briefing/ContextIndex.h"
#include "llm/JSONExtract.h"
#include "llm/Prompts.h"
#include "net/APIError.h"
#include "records/ConnectTags.h"

#include <QDateTime>
#include <QPointer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>

namespace doduvadiv {

namespace {
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
double since(qint64 startMs) { return double(nowMs() - startMs) / 1000.0; }
int characters(const QString &text) { return int(Text::characterCount(text)); }
} // namespace

// Search leaves the switch and shares the final return, so the function has a value to return on
// every path, and with no default case a compiler can still point out a mode that was forgotten.
QString MemoryBenchmark::rawValue(BenchMode mode) {
    switch (mode) {
    case BenchMode::Ask:
        return QStringLiteral("ask");
    case BenchMode::Live:
        return QStringLiteral("live");
    case BenchMode::Card:
        return QStringLiteral("card");
    case BenchMode::Search:
        break;
    }
    return QStringLiteral("search");
}

MemoryBenchmark::BenchCase MemoryBenchmark::BenchCase::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("BenchCase"));
    return BenchCase{r.string(QStringLiteral("id")), r.string(QStringLiteral("question"))};
}

QJsonObject MemoryBenchmark::BenchResult::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("setup"), setup},
                  {QStringLiteral("question"), question},
                  {QStringLiteral("total"), total},
                  {QStringLiteral("memorySeconds"), memorySeconds},
                  {QStringLiteral("searches"), QJsonArray::fromStringList(searches)},
                  {QStringLiteral("searched"), searched},
                  {QStringLiteral("promptChars"), promptChars},
                  {QStringLiteral("preparedChars"), preparedChars},
                  {QStringLiteral("memoryChars"), memoryChars},
                  {QStringLiteral("reply"), reply}};
    // The optional values are written only when set, so a missing key means the run had no such
    // value, which differs from a zero or an empty list.
    if (firstText)
        o.insert(QStringLiteral("firstText"), *firstText);
    if (error)
        o.insert(QStringLiteral("error"), *error);
    if (steps)
        o.insert(QStringLiteral("steps"), *steps);
    if (trail)
        o.insert(QStringLiteral("trail"), QJsonArray::fromStringList(*trail));
    return o;
}

// Reads back the keys toJson writes; a key renamed in one has to be renamed in the other.
MemoryBenchmark::BenchResult MemoryBenchmark::BenchResult::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("BenchResult"));
    BenchResult b;
    b.id = r.string(QStringLiteral("id"));
    b.setup = r.string(QStringLiteral("setup"));
    b.question = r.string(QStringLiteral("question"));
    b.firstText = r.optionalNumber(QStringLiteral("firstText"));
    b.total = r.number(QStringLiteral("total"));
    b.memorySeconds = r.number(QStringLiteral("memorySeconds"));
    b.searches = r.stringList(QStringLiteral("searches"));
    b.searched = r.boolean(QStringLiteral("searched"));
    b.promptChars = int(r.integer(QStringLiteral("promptChars")));
    b.preparedChars = int(r.integer(QStringLiteral("preparedChars")));
    b.memoryChars = int(r.integer(QStringLiteral("memoryChars")));
    b.reply = r.string(QStringLiteral("reply"));
    b.error = r.optionalString(QStringLiteral("error"));
    // The cast sits inside the check so that an absent step count stays absent instead of becoming
    // 0.
    if (const std::optional<qint64> steps = r.optionalInteger(QStringLiteral("steps")))
        b.steps = int(*steps);
    b.trail = r.optionalStringList(QStringLiteral("trail"));
    return b;
}

// Keeps the time of the first piece that has any text. Pieces arriving at 0.8 s (empty), 1.2 s and
// 3 s leave 1.2.
void MemoryBenchmark::BenchEvents::text(const QString &text) {
    const std::lock_guard lock(m_lock);
    if (!text.isEmpty() && !m_first)
        m_first = since(m_start);
}
void MemoryBenchmark::BenchEvents::search(const QString &name) {
    const std::lock_guard lock(m_lock);
    m_searches.append(name);
}
std::optional<double> MemoryBenchmark::BenchEvents::first() const {
    const std::lock_guard lock(m_lock);
    return m_first;
}
QStringList MemoryBenchmark::BenchEvents::searches() const {
    const std::lock_guard lock(m_lock);
    return m_searches;
}
// Keeps the largest step seen, whatever the order of the reports: 1, 3, 2 leaves 3.
void MemoryBenchmark::BenchSteps::step(int step) {
    const std::lock_guard lock(m_lock);
    m_highest = std::max(m_highest, step);
}
int MemoryBenchmark::BenchSteps::highest() const {
    const std::lock_guard lock(m_lock);
    return m_highest;
}

// Each entry gives the name, the mode, whether prepared context is added, the source of the memory
// notes if any, and whether the agent answers. Names are what the setups switch selects by and
// what results carry. The agent flag is read in Search mode, and by runBenchmark to decide whether
// tools are needed. The list is built once and lives on, so the returned reference stays valid.
const QList<MemoryBenchmark::BenchSetup> &MemoryBenchmark::setups() {
    using M = BenchMode;
    static const std::optional<MemorySource> none;
    static const std::optional<MemorySource> mirn = MemorySource::Mirn;
    static const std::optional<MemorySource> local = MemorySource::BuiltIn;
    static const QList<BenchSetup> all = {
        {QStringLiteral("ask-none"), M::Ask, false, none, false},
        {QStringLiteral("ask-mirn"), M::Ask, false, mirn, false},
        {QStringLiteral("ask-local"), M::Ask, false, local, false},
        {QStringLiteral("ask-both"), M::Ask, true, mirn, false},
        {QStringLiteral("ask-both-local"), M::Ask, true, local, false},
        {QStringLiteral("live-none"), M::Live, false, none, false},
        {QStringLiteral("live-both"), M::Live, true, mirn, false},
        {QStringLiteral("live-both-local"), M::Live, true, local, false},
        {QStringLiteral("card-none"), M::Card, false, none, false},
        {QStringLiteral("card-both"), M::Card, true, mirn, false},
        {QStringLiteral("search-old"), M::Search, true, mirn, false},
        {QStringLiteral("search-agent"), M::Search, true, mirn, true},
    };
    return all;
}

MemoryBenchmark::MemoryBenchmark(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {
    // Captures its own copy of the log pointer, so it does not depend on this object still being
    // there.
    exitProcess = [log = m_n.workspace.log](int status) {
        // Background work of the start-up (the transcript clean-up) is let
        // finish: it would otherwise stop half-way, never to be resumed.
        ThreadPools::waitForAll();
        // Flushed after the wait, so lines written by the finishing pool work are included.
        log->flush(); // the last lines are kept
        // _Exit does not flush the C streams, so it has to be done by hand here.
        std::fflush(nullptr);
        // Without destructors: threads of our libraries may still run, and
        // tearing down statics under them crashed the process now and then.
        std::_Exit(status);
    };
}

// Two values must follow the switch: the cases file and the output file. With four arguments and
// the switch at position 1, 1 + 2 is below 4 and both are read; with three arguments the switch is
// ignored as a whole.
std::optional<MemoryBenchmark::Switch> MemoryBenchmark::parse(const QStringList &arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--benchmark"));
    if (at < 0 || at + 2 >= arguments.size())
        return std::nullopt;
    Switch s{arguments[at + 1], arguments[at + 2], {}};
    // Without a list after it, this switch leaves the set empty, which runBenchmark takes as every
    // setup. Empty names between commas are dropped.
    const qsizetype setups = arguments.indexOf(QStringLiteral("--setups"));
    if (setups >= 0 && setups + 1 < arguments.size())
        for (const QString &name : arguments[setups + 1].split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.only.insert(name);
    return s;
}

// Flattens a card reply into plain lines for the results. Opener "Yes", points "A" and "B" and
// source "S" give four lines: Yes, A, B, Sources: S. A missing opener leaves an empty first line,
// and the sources line is there even without sources. A reply that cannot be decoded is returned
// as it came, so it can still be read in the results.
QString MemoryBenchmark::cardText(const QString &raw) {
    struct Card {
        std::optional<QString> opener;
        QStringList points;
        QStringList sources;
    };
    try {
        const Card card = JSONExtract::decode<Card>(raw, QStringLiteral("Card"), [](const QJsonValue &value) {
            if (!value.isObject())
                throw DecodeError(QStringLiteral("Card: not an object"));
            const QJsonObject o = value.toObject();
            return Card{JSON::lenientOptionalString(o, QStringLiteral("opener")),
                        JSON::lenientStringList(o, QStringLiteral("points")),
                        JSON::lenientStringList(o, QStringLiteral("sources"))};
        });
        QStringList lines{card.opener.value_or(QString())};
        lines += card.points;
        lines.append(QStringLiteral("Sources: ") + card.sources.join(QStringLiteral(", ")));
        return lines.join(QLatin1Char('\n'));
    } catch (const std::exception &) {
        return raw;
    }
}

// The arguments are taken by value because the coroutine outlives the call that starts it, and
// references could dangle after the first suspension. For the same reason self is checked after
// each wait before a member is used.
QCoro::Task<void> MemoryBenchmark::runBenchmark(QString casesPath, QString out, QSet<QString> only) {
    QPointer<MemoryBenchmark> self(this);
    std::vector<BenchCase> cases;
    bool readable = false;
    const JSON::FileRead read = JSON::readFile(casesPath);
    if (read.status == JSON::ReadStatus::Ok && read.document.isArray()) {
        // One decoding error gives up the whole file: readable stays false and no question is run.
        try {
            cases = JSON::Reader::decodeArray<BenchCase>(read.document.array(), QStringLiteral("cases"));
            readable = true;
        } catch (const DecodeError &) {
        }
    }
    if (!readable) {
        m_n.workspace.log->write(QStringLiteral("benchmark: can't read ") + casesPath);
        // exitProcess is a callable held in a member and could return, so the coroutine ends
        // itself right after.
        exitProcess(1);
        co_return;
    }
    QList<BenchSetup> selected;
    for (const BenchSetup &setup : setups())
        if (only.isEmpty() || only.contains(setup.name))
            selected.append(setup);
    // The tools are built once, before any run, so their building time is logged here and does not
    // count in a run's seconds. Without an agent setup among the selected ones this is skipped.
    if (std::any_of(selected.begin(), selected.end(), [](const BenchSetup &s) { return s.agent; })) {
        const qint64 started = nowMs();
        auto building = m_n.agent->agentToolsBuilder()();
        std::vector<AgentTool> tools = co_await std::move(building);
        if (!self)
            co_return;
        // Stored with the agent setup, where each agent run fetches them again.
        m_n.agent->setAgentTools(std::move(tools));
        m_n.workspace.log->write(QStringLiteral("benchmark: %1 agent tools in %2 s")
                                 .arg(m_n.agent->agentTools().size())
                                 .arg(since(started), 0, 'f', 1));
    }
    m_n.workspace.log->write(
        QStringLiteral("benchmark: %1 questions × %2 setups").arg(cases.size()).arg(selected.size()));
    QJsonArray results;
    std::optional<QString> saveProblem; // of the latest write
    for (const BenchCase &bench : cases)
        for (const BenchSetup &setup : selected) {
            // Runs follow one another, as each is awaited before the next starts, so they do not
            // compete for time. All setups of one question finish before the next question begins.
            auto running = benchmark(bench, setup);
            const BenchResult result = co_await std::move(running);
            if (!self)
                co_return;
            // The full array is saved again after each run, so a process stopped half-way leaves
            // the results so far, and a later successful write makes up for an earlier failed one.
            results.append(result.toJson());
            // A failed write does not stop the runs (a later one may succeed),
            // but it is logged, and still failing at the end fails the process.
            const std::optional<QString> problem = JSON::writeFile(out, QJsonDocument(results));
            // Logged only when the problem differs from that of the write before. The same error
            // twice, then a success, then that error again gives two log lines.
            if (problem && problem != saveProblem)
                m_n.workspace.log->write(QStringLiteral("error: couldn't save ") + out + QStringLiteral(": ") + *problem);
            saveProblem = problem;
        }
    m_n.workspace.log->write(QStringLiteral("benchmark: done, %1 runs").arg(results.size()));
    // Only the last write decides the status, since it held all the results.
    exitProcess(saveProblem ? 1 : 0);
}

QCoro::Task<MemoryBenchmark::BenchResult> MemoryBenchmark::benchmark(BenchCase bench, BenchSetup setup) {
    QPointer<MemoryBenchmark> self(this);
    // Every duration of the run counts from here, so total and firstText include the time spent
    // gathering notes.
    const qint64 start = nowMs();
    BenchResult result;
    result.id = bench.id;
    result.setup = setup.name;
    result.question = bench.question;
    QString notes;
    if (setup.memory) {
        auto gathering = m_n.notes->memoryNotes(bench.question, *setup.memory);
        notes = co_await std::move(gathering);
        if (!self)
            co_return result;
    }
    // Taken before the prepared context is built, whose cost shows in total only. Without a memory
    // source this is close to zero.
    result.memorySeconds = since(start);
    // Ask mode has its own limit on briefs; the other three modes share the one for cards.
    const QString prepared =
        setup.prepared ? ContextIndex::relevant(bench.question, {}, m_n.index->briefs(),
                                                setup.mode == BenchMode::Ask ? AskPipeline::briefLimit : MemoryNotes::cardBriefs,
                                                m_n.workspace.clock->now())
                       : QString();
    // With the built-in source the chat prompt gets an empty learned memory beside the notes. A
    // setup without any source is not equal to BuiltIn, so it still carries what the workspace
    // learned.
    const LearnedMemory memory = setup.memory == MemorySource::BuiltIn ? LearnedMemory() : m_n.workspace.memory->learned();
    // Shared with the stream callbacks, each of which holds its own reference, so an event that
    // comes late still finds a live object.
    auto events = std::make_shared<BenchEvents>(start);
    result.preparedChars = characters(prepared);
    // The size of the notes as gathered; answerPrompt may cut them shorter.
    result.memoryChars = characters(notes);

    const std::vector<MeetingRecord> meetings = m_n.workspace.meetings->meetings();
    const UserProfile profile = m_n.workspace.data->profile();
    // Captures this frame by reference and hands over the address of memory, so it is called only
    // here, to build finished strings before the answer is awaited.
    auto chatPrompt = [&](bool live, bool contextOnly) {
        ChatContext::PromptInput in;
        in.question = bench.question;
        in.meetings = meetings;
        in.memory = &memory;
        in.mirnNotes = notes;
        in.profile = profile;
        in.live = live;
        in.prepared = prepared;
        in.contextOnly = contextOnly;
        return ChatContext::prompt(in);
    };
    // Builds the prompt for Card and Search. Only the notes are cut to memoryCharacters; the
    // prepared context goes in whole. Empty parts are left out, so no separator stands next to
    // nothing.
    auto answerPrompt = [&](bool withTools) {
        const QString memoryBlock =
            notes.isEmpty() ? QString() : MemoryNotes::cardMemoryHeading + Text::prefix(notes, memoryCharacters);
        QStringList parts;
        for (const QString &part : {prepared, memoryBlock})
            if (!part.isEmpty())
                parts.append(part);
        const ContextPack pack(QString(), {}, QString(), {}, m_n.workspace.clock->now());
        return Prompts::answer(bench.question, QString(), m_n.workspace.memory->answerBackground(QString()), pack, profile, withTools,
                               parts.join(QStringLiteral("\n\n")), {});
    };

    std::optional<QString> failure;
    // A failure in any mode ends up in this run's result, so the remaining runs go on.
    try {
        switch (setup.mode) {
        case BenchMode::Ask: {
            // One copy per pass, so the builder holds no references into this frame.
            const QString fastPrompt = chatPrompt(false, true);
            const QString fullPrompt = chatPrompt(false, false);
            // Counts the fast prompt, even when the answer ends up coming from the full one.
            result.promptChars = characters(fastPrompt);
            auto answering = m_n.pipeline->answerFastFirst(
                [fastPrompt, fullPrompt](bool contextOnly) { return contextOnly ? fastPrompt : fullPrompt; }, {},
                [events](std::optional<QString> status) {
                    // Other status texts are not searches and are ignored; a match is recorded
                    // with its whole text.
                    if (status && status->startsWith(QLatin1String("Searching")))
                        events->search(*status);
                },
                [events](QString text) { events->text(text); });
            const AnswerRecord answer = co_await std::move(answering);
            result.reply = answer.text;
            // Taken from the answer itself, not from the status texts collected above.
            result.searched = answer.searched;
            break;
        }
        case BenchMode::Live: {
            const QString prompt = chatPrompt(true, false);
            result.promptChars = characters(prompt);
            auto streaming = StreamPump::run(m_n.pipeline->resilientRunner(Purpose::Hints), prompt,
                                             LLMMode::Fast, {}, [events](const StreamEvent &e) {
                                                 if (e.isText())
                                                     events->text(AskPipeline::visible(e.value));
                                             });
            const QString reply = AskPipeline::visible((co_await std::move(streaming)).trimmed());
            // Does nothing when visible text already arrived while streaming. Otherwise the
            // finished reply counts as the first text, unless it is empty too.
            events->text(reply);
            result.reply = reply;
            break;
        }
        case BenchMode::Card: {
            const QString prompt = answerPrompt(false);
            result.promptChars = characters(prompt);
            // The callback sees the raw pieces of the card, so firstText is when the reply began,
            // not when a whole card could be shown.
            auto streaming = m_n.pipeline->resilientRunner(Purpose::Hints)->stream(
                prompt, LLMMode::Fast, {}, [events](StreamEvent e) {
                    if (e.isText())
                        events->text(e.value);
                });
            result.reply = cardText(co_await std::move(streaming));
            break;
        }
        case BenchMode::Search: {
            const QString prompt = answerPrompt(true);
            result.promptChars = characters(prompt);
            // Without the agent, the runner searches by itself in Workspace mode: each event that
            // is not text is recorded as a search, and having one at all marks the run as
            // searched.
            if (!setup.agent) {
                auto streaming =
                    m_n.workspace.runners->runner(Purpose::Hints)->stream(prompt, LLMMode::Workspace, {}, [events](StreamEvent e) {
                        if (e.isText())
                            events->text(e.value);
                        else
                            events->search(e.value);
                    });
                result.reply = cardText(co_await std::move(streaming));
                result.searched = !events->searches().isEmpty();
                break;
            }
            const std::optional<AgentSetup::Backend> backend = m_n.agent->agentBackend();
            // Thrown inside the try, so a missing backend becomes this run's error like any other
            // failure.
            if (!backend)
                throw APIError::http(0, noAgent);
            auto steps = std::make_shared<BenchSteps>();
            auto running = AgentRun::run(
                *backend, m_n.agent->agentTools(), prompt, AgentSetup::runBudget, m_n.workspace.runners->replyLanguage(),
                m_n.workspace.log,
                [steps, events](const AgentProgress &p) {
                    steps->step(int(p.step));
                    // A report without sources is not a search. Several sources in one report make
                    // one entry: A and B are recorded as "A, B".
                    if (!p.sources.isEmpty())
                        events->search(p.sources.join(QStringLiteral(", ")));
                },
                [events](const QString &text) { events->text(text); });
            const AgentOutcome outcome = co_await std::move(running);
            result.reply = cardText(outcome.text);
            result.steps = steps->highest();
            result.trail = outcome.trail;
            // The outcome's trail decides here, not the searches reported during the run.
            result.searched = !outcome.trail.isEmpty();
            break;
        }
        }
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    // A failed run keeps no partial answer, steps or trail. Its total, first text and searches are
    // still filled in below, and show how far it came.
    if (failure) {
        result.reply.clear();
        result.error = failure;
        result.searched = false;
        result.steps.reset();
        result.trail.reset();
    }
    result.total = since(start);
    result.firstText = events->first();
    result.searches = events->searches();
    // The object may have gone while the answer was awaited. The result lives in this frame and is
    // returned either way; only the log line needs the members.
    if (self)
        m_n.workspace.log->write(QStringLiteral("benchmark: %1 %2 %3s%4")
                               .arg(bench.id, setup.name, QString::number(result.total, 'f', 1),
                                    result.searched ? QStringLiteral(", searched") : QString()));
    co_return result;
}

} // namespace doduvadiv
