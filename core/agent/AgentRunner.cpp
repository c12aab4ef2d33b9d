/*
 * Runs a question through a language model that may call tools, in rounds, until it answers or the
 * time or round limit is reached. A round streams one model call, runs the tools it asks for side
 * by side, and appends the reply and then the results to the turn list that the next call
 * receives. A reply without tool calls ends the run; otherwise a last call without tools asks for
 * an answer from what was gathered. Two deadlines from one start time split the total between
 * searching and that last call. Streamed text passes through a shared relay whose generation
 * number decides which call may still be heard.
 */
#include "agent/AgentRunner.h"

#include "llm/ToolLoopRunner.h"
#include "net/APIError.h"

#include <QHash>
#include <QSet>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

namespace doduvadiv {

namespace {
using SteadyClock = std::chrono::steady_clock;

// Goes negative once the moment has passed, so callers compare it with a minimum or clamp it.
double secondsUntil(SteadyClock::time_point t) {
    return std::chrono::duration<double>(t - SteadyClock::now()).count();
}

// A negative number of seconds gives an earlier moment, which is how the search deadline is
// derived from the overall one.
SteadyClock::time_point after(SteadyClock::time_point start, double seconds) {
    return start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// Lives as long as the longest of the run and its abandoned calls. Each
// model call streams under its own generation; a call that lost its race,
// and every call once the run is over, no longer reaches the caller.
struct Relay {
    AgentRunner::TextHandler onText;
    // Raised before each model call, so the first call gets 1, and a later increment silences the
    // handlers made for earlier numbers.
    std::atomic<quint64> generation{0};

    // The returned handler owns a share of the relay, so a late piece of text still finds a valid
    // generation to compare with, even after the run has ended.
    ChatBackend::TextHandler forCall(const std::shared_ptr<Relay> &self, quint64 call) {
        return [self, call](const QString &text) {
            if (self->generation.load() == call && self->onText)
                self->onText(text);
        };
    }
};

// The destructor raises the generation on whichever path the run ends, a returned answer or an
// exception, so no handler still held by a running call matches any more.
struct RelayClose {
    std::shared_ptr<Relay> relay;
    ~RelayClose() { ++relay->generation; }
};

// Holds the back end for as long as its call runs: a call that lost its race
// runs on after the run (and maybe the last other owner) is gone.
QCoro::Task<ChatReply> streamHeld(ChatBackendPtr backend, QString model, QList<ChatTurn> turns, QList<ChatTool> tools,
                                  double timeout, ChatBackend::TextHandler onText, CancelToken cancel) {
    auto call = backend->stream(std::move(model), std::move(turns), std::move(tools), timeout, std::move(onText),
                                std::move(cancel));
    // Awaiting here, rather than handing back the inner task, keeps this coroutine's frame, and
    // with it the backend parameter, alive until the stream ends.
    co_return co_await std::move(call);
}

// Turns a tool's exception into a failed result, so one broken tool gives the model an error text
// to read instead of ending the run.
QCoro::Task<ToolResult> awaitResult(QCoro::Task<ToolResult> task) {
    try {
        co_return co_await std::move(task);
    } catch (const std::exception &) {
    }
    co_return ToolResult{false, QString(), QStringLiteral("Error: no result")};
}

// Takes the runner and the handlers by value: a coroutine keeps its parameters in its own frame,
// so they outlast the caller's objects across suspensions.
QCoro::Task<AgentOutcome> runAgent(AgentRunner runner, QString prompt, AgentRunner::ProgressHandler onProgress,
                                   AgentRunner::TextHandler onText, CancelToken cancel) {
    const auto progress = [&](int step, const QStringList &sources) {
        if (onProgress)
            onProgress(AgentProgress{step, runner.maxSteps, sources});
    };
    const auto relay = std::make_shared<Relay>();
    relay->onText = onText;
    const RelayClose closeRelay{relay};

    const SteadyClock::time_point start = SteadyClock::now();
    const SteadyClock::time_point deadline = after(start, runner.totalTimeout);
    // Searching stops early enough to leave summaryTimeout for the last call. With a total of 60 s
    // and a summary time of 15 s, rounds end at 45 s.
    const SteadyClock::time_point searchDeadline = after(deadline, -runner.summaryTimeout);

    // One tool per name; a later tool of the same name replaces the earlier
    // one in place, as the tool loop does (a model never gets a name twice).
    QHash<QString, size_t> index;
    // Inserting an existing name overwrites its position, so the last one wins. For names a, b, a
    // the index holds a=2 and b=1; the loop below skips entry 0 and keeps entries 1 and 2.
    for (size_t i = 0; i < runner.tools.size(); ++i)
        index.insert(runner.tools[i].name, i);
    std::vector<AgentTool> distinct;
    QList<ChatTool> offered;
    QSet<QString> allowed;
    for (size_t i = 0; i < runner.tools.size(); ++i) {
        const AgentTool &tool = runner.tools[i];
        if (index.value(tool.name) != i)
            continue;
        distinct.push_back(tool);
        offered.append(ChatTool{tool.name, u'[' + tool.displayName + QStringLiteral("] ") + tool.description, tool.schema});
        allowed.insert(tool.name);
    }

    // The rules describe exactly the tools offered.
    QList<ChatTurn> turns{ChatTurn::user(AgentRunner::rules(distinct) + QStringLiteral("\n\n") + prompt)};
    QStringList trail;
    QStringList timings;
    // Counts finished rounds from zero; progress and timings show it plus one for the round under
    // way.
    int counter = 0;
    int steps = 0;

    while (counter < runner.maxSteps) {
        const double left = secondsUntil(searchDeadline);
        // Too little search time for another round goes straight to the last call, with whatever
        // the turns hold by then.
        if (left <= 1.5)
            break;
        progress(counter + 1, {});
        const SteadyClock::time_point stepStart = SteadyClock::now();
        const quint64 generation = ++relay->generation;
        // The stream and its race share a child token made for this call, apart from the run's own
        // token, which the tools and later calls still use.
        const CancelToken callCancel = cancel.child();
        auto call = streamHeld(runner.backend, runner.model, turns, offered, left, relay->forCall(relay, generation),
                               callCancel);
        auto race = ToolLoopRunner::withTimeout(left, std::move(call), callCancel);
        std::optional<ChatReply> reply = co_await std::move(race);
        // The abandoned round adds no turn and no timing, and the counter stays put, so it isn't
        // counted as a step.
        if (!reply) {
            ++relay->generation; // late pieces of the abandoned stream go nowhere
            break;
        }
        cancel.check();

        QList<ChatToolCall> calls = reply->calls;
        QByteArray raw = reply->raw;
        // Some replies carry a tool call written out as plain text. It is accepted only for an
        // offered name, and the turn kept in the history is then rebuilt from that text, unless
        // the back end returns nothing for it.
        if (calls.isEmpty()) {
            if (const std::optional<ChatToolCall> embedded = ToolLoopRunner::embeddedCall(reply->text, allowed)) {
                calls = {*embedded};
                const QByteArray echoed = runner.backend->textReplyRaw(reply->text);
                if (!echoed.isEmpty())
                    raw = echoed;
            }
        }
        // No call of either kind means the text is the answer. The outcome's false flag marks that
        // it came within the rounds, as opposed to the last call below.
        if (calls.isEmpty()) {
            if (reply->text.isEmpty())
                throw APIError::empty();
            timings << AgentRunner::timing(counter + 1, stepStart, {});
            co_return AgentOutcome{reply->text, trail, counter + 1, false, timings};
        }
        // Text that came along with tool calls is not the answer, so the caller gets an empty
        // string to mark the break before the next call streams.
        if (!reply->text.isEmpty() && onText)
            onText(QString());
        // The assistant turn goes in before the results, since those answer the call ids it
        // contains.
        turns.append(ChatTurn::assistant(raw));

        QStringList sources;
        for (const ChatToolCall &c : std::as_const(calls)) {
            const auto it = index.constFind(c.name);
            const QString source = it == index.cend() ? c.name : runner.tools[*it].displayName;
            if (!sources.contains(source))
                sources << source;
        }
        progress(counter + 1, sources);

        // Every call's task starts before any is awaited; results stay in call order.
        const double budget = std::max(secondsUntil(searchDeadline) - 1.0, 1.0);
        std::vector<std::optional<QCoro::Task<ToolResult>>> running;
        running.reserve(size_t(calls.size()));
        for (const ChatToolCall &c : std::as_const(calls)) {
            const auto it = index.constFind(c.name);
            if (it == index.cend()) {
                // An empty slot for an unknown name keeps this list aligned with the calls, which
                // the result loop reads by the same position.
                running.emplace_back();
                continue;
            }
            // Works on a copy, so the shortened timeout applies to this call alone and later
            // rounds start from the configured value.
            AgentTool tool = runner.tools[*it];
            tool.timeout = std::min(budget, tool.timeout);
            auto task = tool.execute(c.argumentsJSON, cancel);
            running.emplace_back(awaitResult(std::move(task)));
        }
        ChatTurn::ToolResults results;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const ChatToolCall &c = calls[i];
            ToolResult result;
            if (running[size_t(i)]) {
                result = co_await std::move(*running[size_t(i)]);
            } else {
                // An unknown tool still gets a result under its call id, so no call is left
                // unanswered, and the text lets the model choose again.
                result = ToolResult{false, c.name,
                                    QStringLiteral("Error: ") + c.name +
                                        QStringLiteral(" is not one of the connected tools. Use one from the list.")};
            }
            // The trail lists labels of successful results only, once each, in the order first
            // seen.
            if (result.ok && !trail.contains(result.label))
                trail << result.label;
            results.append(ChatTurn::ToolResult{c.id, c.name, result.content});
        }
        cancel.check();
        turns.append(ChatTurn::toolResults(results));
        timings << AgentRunner::timing(counter + 1, stepStart, sources);
        if (counter == runner.maxSteps - 1) {
            counter = runner.maxSteps;
            break;
        }
        ++counter;
    }
    // Rounds completed, not started: if the second round's model call times out, this is 1.
    steps = counter;

    turns.append(ChatTurn::user(AgentRunner::stopMessage));
    // Gives the last call at least 2 s even when the deadline is nearer or past, so a run can end
    // slightly after totalTimeout.
    const double remaining = std::max(secondsUntil(deadline), 2.0);
    const SteadyClock::time_point finalStart = SteadyClock::now();
    std::optional<ChatReply> answer;
    try {
        const quint64 generation = ++relay->generation;
        const CancelToken callCancel = cancel.child();
        // The empty tool list leaves the model nothing to call, so its reply can only be text.
        auto call = streamHeld(runner.backend, runner.model, turns, QList<ChatTool>(), remaining,
                               relay->forCall(relay, generation), callCancel);
        auto race = ToolLoopRunner::withTimeout(remaining, std::move(call), callCancel);
        answer = co_await std::move(race);
    } catch (const std::exception &) {
        // Any failure of the final call counts as no answer.
    }
    // The catch above also swallows an exception caused by cancelling, so the token is checked
    // before the outcome is judged.
    cancel.check();
    if (answer && !answer->text.isEmpty()) {
        timings << AgentRunner::timing(steps, finalStart, {});
        co_return AgentOutcome{answer->text, trail, steps, true, timings};
    }
    // A timeout, a failed call and an empty reply all end here with the same message. The limit is
    // cut to whole seconds, so 90.7 reads as 90.
    throw APIError::http(0, QStringLiteral("No answer within ") +
                                QString::number(qint64(std::trunc(runner.totalTimeout))) + QStringLiteral(" seconds"));
}
} // namespace

const QString AgentRunner::stopMessage =
    QStringLiteral("Stop searching now and give your final answer with what you found, in the requested format.");

// Passes a copy of this runner, so the returned task doesn't depend on this object staying alive.
QCoro::Task<AgentOutcome> AgentRunner::run(QString prompt, ProgressHandler onProgress, TextHandler onText,
                                           CancelToken cancel) const {
    return runAgent(*this, std::move(prompt), std::move(onProgress), std::move(onText), std::move(cancel));
}

// Builds the prompt's opening from the tools given, one line per tool, or "(none)" for an empty
// list. The fifth rule names search_web, so it is added only when some tool has the Web category.
QString AgentRunner::rules(const std::vector<AgentTool> &tools) {
    QString text = QStringLiteral(
        "HOW TO SEARCH\nYou are Doduvadiv's background investigator, working while the call goes on. Resolve the "
        "question in 1 to 3 rounds of searching with these tools, the only ones connected:\n");
    QStringList lines;
    bool web = false;
    for (const AgentTool &tool : tools) {
        lines << QStringLiteral("- ") + tool.name + QStringLiteral(" (") + tool.displayName + QStringLiteral(", ") +
                     tool.category.rawValue() + u')';
        web = web || tool.category == ToolCategory::Web;
    }
    text += lines.isEmpty() ? QStringLiteral("(none)") : lines.join(u'\n');
    text += QStringLiteral(
        "\n1. Read the notes already given above first. If they name a specific document, record, deal, person, "
        "ticket or thread, fetch that exact one instead of searching broadly.\n"
        "2. When more than one source could hold the answer, call them all in the same turn; they run at the same "
        "time.\n"
        "3. If a search finds nothing, never repeat it. Use the words this field would use (legal, property, finance, "
        "sales, technical) or try another source.\n"
        "4. Stop as soon as you can answer. Never invent a source, figure or name you did not see.");
    if (web)
        text += QStringLiteral(
            "\n5. search_web searches the public internet. Use it only for public facts (a company, product, public "
            "person, news) the user's sources didn't have, or when asked to research online; say which facts came "
            "from the web.");
    text += QStringLiteral("\nThe task follows.");
    return text;
}

// Gives a line such as "step 2 1340 ms: Mail, Files". Milliseconds are cut, not rounded, and
// without sources the line ends after the colon and space.
QString AgentRunner::timing(int step, std::chrono::steady_clock::time_point since, const QStringList &sources) {
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    return QStringLiteral("step ") + QString::number(step) + u' ' + QString::number(ms) + QStringLiteral(" ms: ") +
           sources.join(QStringLiteral(", "));
}

} // namespace doduvadiv
