/*
 * Turns the current settings, servers and memories into what an agent run needs: a chat back end
 * and a list of tools. The tools are kept in m_agentTools, filled either ahead of time by
 * prepareAgentTools() or on demand by ensureAgentTools(), and runAgent() reads that list when a
 * run starts. investigation() and agentLLM() wrap runAgent() in callbacks that may outlive this
 * object, so they hold a guarded pointer to it. The meeting search works on digests copied when
 * the tools were set up, not on the live list.
 */
#include "model/agent/AgentSetup.h"

#include "model/agent/AgentLLM.h"
#include "model/settings/AppSettings.h"
#include "model/memory/MemoryNotes.h"
#include "model/meetings/MeetingList.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"
#include "model/sources/SourcesAndServers.h"

#include "agent/AgentToolbox.h"
#include "base/DateStyle.h"
#include "base/Text.h"
#include "llm/AnthropicChat.h"
#include "llm/GeminiChat.h"
#include "llm/OpenAIChat.h"
#include "net/APIError.h"
#include "team/AccountClient.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>

namespace doduvadiv {

AgentSetup::AgentSetup(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

std::optional<AgentSetup::Backend> AgentSetup::agentBackend() const {
    const std::optional<AIProvider> provider = m_n.workspace.providers->provider();
    if (!provider)
        return std::nullopt;
    // The key and model are read on each call, so a back end reflects the settings of that moment
    // and does not follow later changes.
    const QString key = m_n.workspace.providers->storedKey(*provider);
    const QString fast = m_n.workspace.providers->modelSetting(QStringLiteral("fast"));
    switch (provider->value()) {
    case AIProvider::Anthropic:
        return Backend{std::make_shared<AnthropicChat>(key, QStringLiteral("low")), fast};
    case AIProvider::OpenAI:
        return Backend{std::make_shared<OpenAIChat>(OpenAIChat::openAIBase(), key), fast};
    case AIProvider::Gemini:
        return Backend{std::make_shared<GeminiChat>(key, QStringLiteral("low"), GeminiChat::base()), fast};
    case AIProvider::OpenAICompatible:
        return Backend{std::make_shared<OpenAIChat>(m_n.workspace.providers->compatibleBaseURL(), key), fast};
    case AIProvider::Hosted:
        return Backend{std::make_shared<GeminiChat>(key, QStringLiteral("low"), AccountClient::geminiBase(),
                                                    QStringLiteral("agent")),
                       AccountClient::fastModel};
    // These two providers have no chat back end here. They end in the same empty result as no
    // provider at all, which callers take as no agent.
    case AIProvider::ClaudeCode:
    case AIProvider::Cursor:
        break;
    }
    return std::nullopt;
}

bool AgentSetup::hasWorkSources() const {
    return !m_n.workspace.servers->usableServers().isEmpty() || m_n.workspace.runners->connectorBridge().has_value();
}

std::optional<WebSearch> AgentSetup::webSearch() const { return m_n.workspace.runners->webSearch(); }

std::vector<AgentSetup::MeetingDigest> AgentSetup::digests(const std::vector<MeetingRecord> &meetings) {
    std::vector<MeetingDigest> out;
    for (const MeetingRecord &m : meetings) {
        // The cap keeps the front of the list, so the order of the meetings passed in decides
        // which ones can be searched.
        if (int(out.size()) == digestLimit)
            break;
        out.push_back(MeetingDigest{m.displayTitle(), m.startedAt, m.summary ? m.summary->summary : QString(),
                                    m.summary ? m.summary->keyPoints : QStringList()});
    }
    return out;
}

// Reads all of the neighbours now and stores the results by value. The returned function no longer
// needs this object, and tools built from it search the memory and meetings as they were at this
// call.
AgentSetup::ToolsBuilder AgentSetup::agentToolsBuilder() const {
    AgentToolbox::Sources sources{.servers = m_n.workspace.servers->mcpServers(), .keychain = m_n.workspace.servers->keychain()};
    sources.bridge = m_n.workspace.runners->connectorBridge();
    sources.web = webSearch();
    sources.webName = tr("Web");
    sources.names = AgentToolbox::Names{tr("Your memory"), tr("Past meetings"), tr("Claude connectors")};
    sources.clock = m_n.workspace.clock;

    const SharedLocalMemoryPtr local = m_n.workspace.memory->localMemory();
    const LearnedMemory memory = m_n.workspace.memory->learned();
    const std::vector<PersonNote> people = m_n.workspace.memory->personNotes();
    // Stays empty unless the external tool is the chosen memory source, in which case the notes
    // are combined from the local ones and whatever it holds.
    std::optional<MirnBridge> bridge;
    if (m_n.workspace.memory->memorySource() == MemorySource::Mirn)
        bridge = m_n.workspace.memory->mirn();
    // The tool runs on the thread pool and answers synchronously: the mirn
    // child process gets its own event loop there.
    sources.memory = [local, memory, people, bridge](const QString &query) {
        return QCoro::waitFor(MemoryNotes::combinedNotes(query, local, memory, people, bridge));
    };
    const std::vector<MeetingDigest> meetings = digests(m_n.workspace.meetings->meetings());
    sources.meetings = [meetings](const QString &query) { return searchMeetings(query, meetings); };
    // Nothing is built yet: the work starts when the returned function is called.
    return [sources]() { return AgentToolbox::build(sources); };
}

void AgentSetup::prepareAgentTools() {
    // Cleared before the checks, so switching the feature off or losing the back end also drops
    // the tools of an earlier call.
    m_agentTools.clear();
    if (!m_n.workspace.settings->investigateInBackground())
        return;
    if (!agentBackend())
        return;
    ToolsBuilder builder = agentToolsBuilder();
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QPointer<AgentSetup> self(this);
    // The handle goes out with the signal, so a receiver can cancel the build. The builder was
    // made beforehand, while the neighbours were certainly there to be read.
    Q_EMIT toolsTaskStarted(TaskHandle::start([self, builder, started](CancelToken cancel) -> QCoro::Task<void> {
        auto building = builder();
        std::vector<AgentTool> tools = co_await std::move(building);
        // A cancelled build must not overwrite the list, which a newer call may have filled in the
        // meantime. The null check comes before any use of the object.
        if (cancel.isCancelled() || !self)
            co_return;
        self->m_agentTools = std::move(tools);
        self->m_n.workspace.log->write(QStringLiteral("agent: %1 tools ready in %2 ms")
                                 .arg(self->m_agentTools.size())
                                 .arg(started->elapsed()));
    }));
}

QCoro::Task<std::vector<AgentTool>> AgentSetup::ensureAgentTools() {
    // The caller gets its own copy to consume, and the stored list stays for the next run.
    if (!m_agentTools.empty())
        co_return std::vector<AgentTool>(m_agentTools);
    QPointer<AgentSetup> self(this);
    // Kept in a local, so the sources it captured last until the build has finished.
    const ToolsBuilder builder = agentToolsBuilder();
    auto building = builder();
    std::vector<AgentTool> tools = co_await std::move(building);
    // A meeting start may have filled the list meanwhile: keep that one.
    if (self && self->m_agentTools.empty())
        self->m_agentTools = tools;
    // The caller gets the tools built here even when the stored list came from elsewhere or the
    // object is gone.
    co_return tools;
}

QCoro::Task<AgentOutcome> AgentSetup::runAgent(QPointer<const AgentSetup> self, Backend backend, QString question,
                                               AgentRunner::ProgressHandler onProgress,
                                               AgentRunner::TextHandler onText, CancelToken cancel) {
    // The callbacks that lead here can be called after the object was deleted. Throwing lets them
    // report a failed run instead of reading members through a null pointer.
    if (!self)
        throw APIError::empty();
    // The log outlives a model retired or deleted mid-run.
    auto running = AgentRun::run(std::move(backend), self->m_agentTools, std::move(question), runBudget,
                                 self->m_n.workspace.runners->replyLanguage(), self->m_n.workspace.log, std::move(onProgress),
                                 std::move(onText), std::move(cancel));
    co_return co_await std::move(running);
}

HintEngineConfig::Investigate AgentSetup::investigation() const {
    // An empty function tells the receiver that there is no investigation to offer; the same goes
    // for a missing back end below.
    if (!m_n.workspace.settings->investigateInBackground())
        return {};
    const std::optional<Backend> backend = agentBackend();
    if (!backend)
        return {};
    const QPointer<const AgentSetup> self(this);
    // The back end is fixed when the callback is made, but the tools are looked up at each run. A
    // callback made while the tools are still being built will therefore use them once they are
    // ready.
    const Backend chosen = *backend;
    return [self, chosen](QString question, HintEngineConfig::ProgressCallback onProgress,
                          HintEngineConfig::TextCallback onText,
                          CancelToken stop) -> QCoro::Task<HintEngineConfig::Investigation> {
        // The captures are read only here, before the await, and runAgent() takes its arguments by
        // value. Using a capture after the await would require the lambda object itself to be
        // still alive.
        auto running = runAgent(
            self, chosen, std::move(question),
            [onProgress](const AgentProgress &progress) {
                // The handler may be an empty function, and calling one throws.
                if (onProgress)
                    onProgress(progress);
            },
            [onText](const QString &text) {
                if (onText)
                    onText(text);
            },
            std::move(stop));
        const AgentOutcome outcome = co_await std::move(running);
        co_return HintEngineConfig::Investigation{outcome.text, outcome.trail};
    };
}

LLMRunnerPtr AgentSetup::agentLLM() const {
    // The sources first: the back end reads its key from the keyring, the slow part.
    if (!hasWorkSources() && !webSearch())
        return nullptr;
    const std::optional<Backend> backend = agentBackend();
    if (!backend)
        return nullptr;
    const QPointer<const AgentSetup> self(this);
    const Backend chosen = *backend;
    return std::make_shared<AgentLLM>([self, chosen](QString prompt) -> QCoro::Task<QString> {
        // The token is a fresh one that nobody else holds, so a caller cannot stop this run; it
        // ends by itself or at the limits of runBudget.
        auto running = runAgent(
            self, chosen, std::move(prompt), [](const AgentProgress &) {}, [](const QString &) {}, CancelToken());
        const AgentOutcome outcome = co_await std::move(running);
        co_return outcome.text;
    });
}

namespace {
// Splits the query into distinct lower-case words, dropping those shorter than the minimum.
// "Budget, budget" gives the single word "budget", so repeating a word does not raise a score.
QSet<QString> queryWords(const QString &query) {
    QSet<QString> words;
    QString run;
    const QString lower = query.toLower();
    auto flush = [&] {
        if (Text::characterCount(run) >= AgentSetup::minimumWordLength)
            words.insert(run);
        run.clear();
    };
    for (const QChar c : lower) {
        // Combining marks stay in the word; otherwise a letter stored apart from its accent would
        // be cut in two.
        if (c.isLetterOrNumber() || c.isMark())
            run.append(c);
        else
            flush();
    }
    // The last word has no separator after it, so it is added here.
    flush();
    return words;
}
} // namespace

QString AgentSetup::searchMeetings(const QString &query, const std::vector<MeetingDigest> &meetings) {
    const QSet<QString> words = queryWords(query);
    // A query made up of short words or punctuation finds nothing, rather than matching every
    // meeting.
    if (words.isEmpty())
        return QString();
    std::vector<std::pair<int, size_t>> hits;
    for (size_t i = 0; i < meetings.size(); ++i) {
        const MeetingDigest &m = meetings[i];
        const QString haystack =
            (QStringList{m.title, m.summary} + m.keyPoints).join(QLatin1Char(' ')).toLower();
        int score = 0;
        // Each query word counts once, however often it occurs, and matches inside longer words
        // too: "plan" is found in "planning". The score is thus the number of different query
        // words found.
        for (const QString &word : words)
            if (haystack.contains(word))
                ++score;
        if (score > 0)
            hits.emplace_back(score, i);
    }
    // The sort is stable, so equal scores keep the order of the list. Scores 1, 2, 2, 1 for
    // meetings 0 to 3 come out as meetings 1, 2, 0, 3. An unstable sort could change which of the
    // tied meetings pass the limit below.
    std::stable_sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList texts;
    for (size_t h = 0; h < hits.size() && int(h) < hitLimit; ++h) {
        const MeetingDigest &m = meetings[hits[h].second];
        // The summary and the number of key points are both cut, which keeps the answer short,
        // though a matching key point beyond the cut is not shown.
        QString text = m.title + QStringLiteral(" (") + DateStyle::abbreviated(m.date) + QStringLiteral("): ") +
                       Text::prefix(m.summary, hitSummaryCharacters);
        for (int k = 0; k < m.keyPoints.size() && k < hitKeyPoints; ++k)
            text += QStringLiteral("\n  - ") + m.keyPoints[k];
        texts.append(text);
    }
    return texts.join(QStringLiteral("\n\n"));
}

} // namespace doduvadiv
