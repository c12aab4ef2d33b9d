#include "hints/HintEngine.h"

#include "base/Text.h"

#include <chrono>

namespace doduvadiv {

const QString HintEngine::updateTurnQuestion =
    QStringLiteral("It's your turn for your update: what you did, what's next and any blockers.");

namespace {
int spaceSeparatedWords(const QString &text) {
    // Only the space character separates; tabs and line breaks do not.
    return int(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}
} // namespace

HintEngine::HintEngine(LLMRunnerPtr llm, ProfileStore profileStore, ContextPack pack, Config config, QObject *parent)
    : QObject(parent),
      m_events(new HintEventStream, [](HintEventStream *s) { s->deleteLater(); }),
      m_llm(std::move(llm)),
      m_config(std::move(config)),
      m_profileStore(std::move(profileStore)),
      m_profile(m_profileStore.load()),
      m_pack(std::make_shared<const ContextPack>(std::move(pack))) {
    qRegisterMetaType<HintEvent>();
    m_events->moveToThread(thread());
    rebuildGlossaryPatterns();
}

HintEngine::~HintEngine() {
    for (const TaskHandle &t : std::as_const(m_lookups))
        t.cancel();
    for (const TaskHandle &t : std::as_const(m_answerTasks))
        t.cancel();
    if (m_spotTask)
        m_spotTask->cancel();
    m_events->finish();
}

void HintEngine::setContextPack(ContextPack pack) {
    m_pack = std::make_shared<const ContextPack>(std::move(pack));
    for (const GlossaryEntry &entry : m_pack->glossary) {
        if (entry.userKnows)
            m_profile.knownTerms.insert(UserProfile::normalize(entry.term));
    }
    rebuildGlossaryPatterns();
    QString status = QStringLiteral("Context loaded: %1 terms").arg(qsizetype(m_pack->glossary.size()));
    if (!m_pack->meetingTitle.isEmpty())
        status += QStringLiteral(" for ") + m_pack->meetingTitle;
    yield(HintEvent::makeStatus(status));
}

void HintEngine::ingest(TranscriptSegment segment) {
    const QString text = Text::trimmed(segment.text);
    if (text.isEmpty())
        return;
    const double now = segment.time;
    if (!m_segments.isEmpty() && now < m_segments.constLast().time)
        m_timesInOrder = false;
    m_segments.append(TranscriptSegment{text, now});
    m_unspentWords += spaceSeparatedWords(text);

    instantHint(text, now);
    if (shouldSpot(now))
        startSpot(now);
    if (m_config.answerMode)
        considerQuestion(text, now, false);
}

void HintEngine::setPersonal(bool personal, bool workspaceLookups, bool answerMode, ContextLookup contextLookup,
                             ContextLookup ownContext) {
    m_config.workspaceLookups = workspaceLookups && !personal;
    if (!personal) {
        m_config.answerMode = answerMode;
        m_config.contextLookup = std::move(contextLookup);
        return;
    }
    m_config.answerMode = answerMode && bool(ownContext);
    m_config.contextLookup = std::move(ownContext);
    m_pack = std::make_shared<const ContextPack>(ContextPack::empty());
    rebuildGlossaryPatterns();
}

void HintEngine::setAnswerMode(bool on, QString background) {
    m_config.answerMode = on;
    m_config.background = std::move(background);
}

// Tasks are built in their own statement throughout: GCC 12 mishandles
// temporaries that live across a co_await.
QCoro::Task<void> HintEngine::flush() {
    QPointer<HintEngine> self(this);
    if (m_spotTask) {
        const TaskHandle spot = *m_spotTask;
        auto waiting = spot.wait();
        co_await std::move(waiting);
        if (!self)
            co_return;
    }
    while (m_spotting || m_unspentFrom < m_segments.size()) {
        if (!m_spotting)
            startSpot(m_segments.isEmpty() ? 0 : m_segments.constLast().time);
        if (!m_spotTask)
            break;
        const TaskHandle spot = *m_spotTask;
        auto waiting = spot.wait();
        co_await std::move(waiting);
        if (!self)
            co_return;
    }
    while (!m_lookups.isEmpty()) {
        const TaskHandle lookup = m_lookups.takeFirst();
        auto waiting = lookup.wait();
        co_await std::move(waiting);
        if (!self)
            co_return;
    }
    for (;;) {
        if (!m_answerTasks.isEmpty()) {
            const TaskHandle task = m_answerTasks.takeFirst();
            auto waiting = task.wait();
            co_await std::move(waiting);
            if (!self)
                co_return;
            continue;
        }
        if (!m_answering)
            break;
        auto pause = sleepFor(std::chrono::milliseconds(50));
        co_await std::move(pause);
        if (!self)
            co_return;
    }
}

void HintEngine::finish() {
    m_finished = true;
    for (const TaskHandle &t : std::as_const(m_lookups))
        t.cancel();
    for (const TaskHandle &t : std::as_const(m_answerTasks))
        t.cancel();
    if (m_spotTask)
        m_spotTask->cancel();
    m_events->finish();
}

void HintEngine::markKnown(QString term) {
    m_profile.markKnown(term);
    UserProfile stored = m_profileStore.load();
    stored.markKnown(term);
    m_profileStore.save(stored);
}

qsizetype HintEngine::firstSegmentAtOrAfter(double from, qsizetype end) const {
    // Returns the index of the first segment before `end` whose time is at
    // least `from`, assuming times never go backwards.
    qsizetype i = end;
    while (i > 0 && m_segments.at(i - 1).time >= from)
        --i;
    return i;
}

QStringList HintEngine::segmentTexts(double from, qsizetype end) const {
    QStringList texts;
    if (m_timesInOrder) {
        for (qsizetype i = firstSegmentAtOrAfter(from, end); i < end; ++i)
            texts.append(m_segments.at(i).text);
    } else {
        for (qsizetype i = 0; i < end; ++i) {
            if (m_segments.at(i).time >= from)
                texts.append(m_segments.at(i).text);
        }
    }
    return texts;
}

int HintEngine::newWordCount() const { return m_unspentWords; }

} // namespace doduvadiv
