/*
 * Keeps the state of one meeting's hints up to date and hands each input to the part that handles
 * it. The parts work from that shared state, so it is changed before they are told: a segment is
 * appended and a pack swapped first, then the term part is notified. Results and status lines
 * leave through the shared event stream, which finish() ends after cancelling both parts.
 */
#include "hints/HintEngine.h"

#include "base/Text.h"

#include <QPointer>

namespace doduvadiv {

// The initializers depend on the order in which the members are declared: m_repeats and the parts
// use m_shared, and m_questions also uses m_repeats and m_terms. The profile is loaded once, so
// later changes to its file are not seen here.
HintEngine::HintEngine(LLMRunnerPtr llm, ProfileStore profileStore, ContextPack pack, Config config, QObject *parent)
    : QObject(parent),
      m_shared{.events = std::shared_ptr<HintEventStream>(new HintEventStream,
                                                          [](HintEventStream *s) { s->deleteLater(); }),
               .llm = std::move(llm),
               .config = std::move(config),
               .profile = profileStore.load(),
               .pack = std::make_shared<const ContextPack>(std::move(pack)),
               .segments = {}},
      m_repeats(m_shared.config),
      m_terms(new TermSpotter(m_shared, this)),
      m_questions(new QuestionAnswerer(m_shared, m_repeats, *m_terms, this)) {
    qRegisterMetaType<HintEvent>();
    // deleteLater() frees the stream from the event loop of the thread it belongs to, which has to
    // be the engine's.
    m_shared.events->moveToThread(thread());
}

// Left to ~QObject, child objects would be deleted only after m_shared and m_repeats are gone.
// m_questions was given m_terms, so it goes first.
HintEngine::~HintEngine() {
    // The parts go before the shared state they read.
    delete m_questions;
    delete m_terms;
    // Receivers may be going away with the engine: nothing more is delivered.
    m_shared.events->close();
}

void HintEngine::replacePack(ContextPack pack) {
    m_shared.pack = std::make_shared<const ContextPack>(std::move(pack));
    m_terms->packChanged();
}

// Terms the pack marks as known are added to the engine's copy of the profile, and a later pack
// does not take them out again. The status line counts the whole glossary, known terms included.
void HintEngine::setContextPack(ContextPack pack) {
    replacePack(std::move(pack));
    const ContextPack &current = *m_shared.pack;
    for (const GlossaryEntry &entry : current.glossary) {
        if (entry.userKnows)
            m_shared.profile.knownTerms.insert(UserProfile::normalize(entry.term));
    }
    QString status = QStringLiteral("Context loaded: %1 terms").arg(qsizetype(current.glossary.size()));
    if (!current.meetingTitle.isEmpty())
        status += QStringLiteral(" for ") + current.meetingTitle;
    m_shared.yield(HintEvent::makeStatus(status));
}

void HintEngine::recallHints(const std::vector<Hint> &shown) { m_terms->recall(shown); }

// Text of spaces only counts as empty. segmentAdded() is given just the time, so the segment must
// already be in the list when it is called.
void HintEngine::ingest(TranscriptSegment segment) {
    const QString text = Text::trimmed(segment.text);
    if (text.isEmpty()) {
        m_terms->utteranceEnded();
        return;
    }
    const double now = segment.time;
    m_shared.segments.append(TranscriptSegment{text, now});
    m_terms->segmentAdded(now);
    if (m_shared.config.answerMode)
        m_questions->consider(text, now);
}

void HintEngine::hear(TranscriptSegment tentative) { m_terms->partialHeard(tentative.text, tentative.time); }

// In a personal meeting, workspace look-ups are off whatever is passed, and answers need an
// `ownContext` to draw on. The pack is emptied too; switching back does not restore it, so
// setContextPack() must be called again.
void HintEngine::setPersonal(bool personal, bool workspaceLookups, bool answerMode, ContextLookup contextLookup,
                             ContextLookup ownContext) {
    Config &config = m_shared.config;
    config.workspaceLookups = workspaceLookups && !personal;
    if (!personal) {
        config.answerMode = answerMode;
        config.contextLookup = std::move(contextLookup);
        return;
    }
    config.answerMode = answerMode && bool(ownContext);
    config.contextLookup = std::move(ownContext);
    replacePack(ContextPack::empty());
}

void HintEngine::userSpoke(double time, int words) { m_questions->userSpoke(time, words); }

void HintEngine::setAnswerMode(bool on, QString background) {
    m_shared.config.answerMode = on;
    m_shared.config.background = std::move(background);
}

// Tasks are built in their own statement: GCC 12 mishandles temporaries that
// live across a co_await.
QCoro::Task<void> HintEngine::flush() {
    // The engine may be deleted while the first flush is awaited; m_questions may be read only if
    // it is still there.
    QPointer<HintEngine> self(this);
    auto terms = m_terms->flush();
    co_await std::move(terms);
    if (!self)
        co_return;
    auto questions = m_questions->flush();
    co_await std::move(questions);
}

void HintEngine::finish() {
    m_terms->cancel();
    m_questions->cancel();
    m_shared.events->finish();
}

void HintEngine::markKnown(QString term) {
    // The app model saves the profile; a second writer here could put back
    // a term the user marked unknown meanwhile.
    m_shared.profile.markKnown(term);
}

} // namespace doduvadiv
