/*
 * Gathers what is remembered about a question, as text, from the local memory and, when that
 * source is chosen, from mirn as well. The lookups for chat and for cards meet in combinedNotes(),
 * which works on copies so that it can outlive this object. While the user types, draftChanged()
 * waits for a pause, warms up the runner and stores the notes, and memoryNotes() hands these out
 * if the same text is then asked. compareMemories() puts the same questions to both sources in
 * turn and measures time and yield.
 */
#include "model/memory/MemoryNotes.h"

#include "model/kit/Observable.h"
#include "model/meetings/BackgroundIndex.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "base/Text.h"
#include "briefing/ContextIndex.h"

#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>

namespace doduvadiv {

MemoryNotes::MemoryNotes(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

// Parameters are taken by value because the coroutine may be suspended while the caller's own
// objects go away; the bridge has to live in its frame until the answer is in.
QCoro::Task<QString> MemoryNotes::combinedNotes(QString query, SharedLocalMemoryPtr local, LearnedMemory memory,
                                                std::vector<PersonNote> people, std::optional<MirnBridge> mirn) {
    // QCoro tasks run up to their first suspension at once: the child
    // process is under way while the local lines are built.
    std::optional<QCoro::Task<QString>> fromMirn;
    if (mirn)
        fromMirn.emplace(mirn->context(query));
    const QString lines = local->context(memory, people, query, localLines);
    QString mirnText;
    if (fromMirn)
        mirnText = co_await std::move(*fromMirn);
    // No bridge and an empty answer end alike, with the local lines alone. The heading is used
    // only when it has text on both sides to separate.
    if (mirnText.isEmpty())
        co_return lines;
    if (lines.isEmpty())
        co_return mirnText;
    co_return lines + mirnHeading + mirnText;
}

QCoro::Task<QString> MemoryNotes::memoryNotes(const QString &query, MemorySource source) const {
    std::optional<MirnBridge> bridge;
    // Stays empty for the built-in source, and then only the local memory is asked.
    if (source == MemorySource::Mirn)
        bridge = m_n.memory->mirn();
    // The arguments are collected before this returns, so the task needs neither this object nor
    // the caller's query string later on.
    return combinedNotes(query, m_n.memory->localMemory(), m_n.memory->learned(), m_n.memory->personNotes(),
                         std::move(bridge));
}

namespace {
// Wraps text that is already known, so that a stored result and a real lookup have the same return
// type.
QCoro::Task<QString> ready(QString text) { co_return text; }

QCoro::Task<QString> cardContext(QString question, QString told, std::vector<ContextBrief> briefs,
                                 std::shared_ptr<Clock> clock, SharedLocalMemoryPtr local, LearnedMemory memory,
                                 std::vector<PersonNote> people, std::optional<MirnBridge> mirn) {
    // The clock is read when the question comes in, not when the lookup was made.
    const QString relevant = ContextIndex::relevant(question, {}, briefs, MemoryNotes::cardBriefs, clock->now());
    auto building = MemoryNotes::combinedNotes(question, std::move(local), std::move(memory), std::move(people),
                                               std::move(mirn));
    const QString notes = co_await std::move(building);
    QStringList parts;
    // Empty parts are left out, so no stray blank lines appear. The character limit applies to the
    // notes alone; the heading comes on top of it.
    for (const QString &part :
         {told, relevant,
          notes.isEmpty() ? QString()
                          : MemoryNotes::cardMemoryHeading + Text::prefix(notes, MemoryNotes::cardMemoryCharacters)})
        if (!part.isEmpty())
            parts.append(part);
    co_return parts.join(QStringLiteral("\n\n"));
}
} // namespace

QCoro::Task<QString> MemoryNotes::memoryNotes(const QString &query) const {
    const MemorySource source = m_n.memory->memorySource();
    // The text must match exactly. draftChanged() stores it trimmed, so a query with a space at
    // the end is looked up afresh, as it is after a change of source.
    if (m_draftNotes && m_draftNotes->query == query && m_draftNotes->source == source)
        return ready(m_draftNotes->notes);
    return memoryNotes(query, source);
}

void MemoryNotes::setDraftNotes(std::optional<DraftNotes> notes) {
    assignObservable(this, m_draftNotes, std::move(notes), &MemoryNotes::draftNotesChanged);
}

void MemoryNotes::draftChanged(const QString &text) {
    // Cancelled even if the new text turns out too short, so that an older draft can't finish and
    // store its notes.
    if (m_draftTask)
        m_draftTask->cancel();
    const QString trimmed = text.trimmed();
    if (Text::characterCount(trimmed) <= warmUpMinimum || !m_n.providers->isConfigured())
        return;
    const LLMRunnerPtr runner = m_n.runners->runner(Purpose::Chat);
    // Kept with the notes: if the setting changes during the wait, the comparison in memoryNotes()
    // turns them down.
    const MemorySource source = m_n.memory->memorySource();
    QPointer<MemoryNotes> self(this);
    m_draftTask = TaskHandle::start([self, runner, source, trimmed](CancelToken cancel) -> QCoro::Task<void> {
        auto pause = sleepFor(warmUpPause, cancel); // a cancel ends the wait at once
        co_await std::move(pause);
        // Repeated after each wait, since a newer draft may have cancelled this task or the object
        // may have been destroyed meanwhile.
        if (cancel.isCancelled() || !self)
            co_return;
        auto warming = runner->warmUp();
        co_await std::move(warming);
        if (cancel.isCancelled() || !self)
            co_return;
        auto gathering = self->memoryNotes(trimmed, source);
        const QString notes = co_await std::move(gathering);
        if (cancel.isCancelled() || !self)
            co_return;
        self->setDraftNotes(DraftNotes{trimmed, notes, source});
    });
}

HintEngine::ContextLookup MemoryNotes::cardContextLookup(const std::optional<QString> &told) const {
    std::optional<MirnBridge> bridge;
    if (m_n.memory->memorySource() == MemorySource::Mirn)
        bridge = m_n.memory->mirn();
    const QString toldText = told.value_or(QString());
    const std::vector<ContextBrief> briefs = m_n.index->briefs();
    const std::shared_ptr<Clock> clock = m_n.clock;
    const SharedLocalMemoryPtr local = m_n.memory->localMemory();
    const LearnedMemory memory = m_n.memory->learned();
    const std::vector<PersonNote> people = m_n.memory->personNotes();
    // Copies only: the engine may call this long after the model is gone.
    return [=](QString question, CancelToken) {
        // Only the question is moved; the captured values are copied for each call, so the lookup
        // can be used again. It keeps answering from the state at the time it was made.
        return cardContext(std::move(question), toldText, briefs, clock, local, memory, people, bridge);
    };
}

QStringList MemoryNotes::sampleMemoryQuestions() const {
    QStringList questions;
    for (const WorkItem &item : m_n.data->workItems()) {
        if (questions.size() == sampleTasks)
            break;
        if (!item.done)
            questions.append(item.title);
    }
    std::vector<const MeetingRecord *> newest;
    for (const MeetingRecord &meeting : m_n.meetings->meetings())
        newest.push_back(&meeting);
    // Sorting pointers leaves the records in place; meetings with equal start times keep their
    // list order.
    std::stable_sort(newest.begin(), newest.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt > b->startedAt; });
    for (std::size_t i = 0; i < newest.size() && i < std::size_t(sampleMeetings); ++i)
        questions.append(tr("What was decided in %1?").arg(newest[i]->displayTitle()));
    // Tasks come first, so it is the meeting questions at the end that are cut when there are too
    // many.
    return questions.mid(0, sampleQuestions);
}

namespace {
// Local notes are lines that begin with "- "; mirn's are headed by its marker.
int countNotes(MemorySource source, const QString &found) {
    if (source == MemorySource::Mirn)
        return int(found.count(MemoryNotes::mirnNoteMarker));
    int n = 0;
    // The dash must open the line: "- a", "  - b" and "- c" count as two notes.
    for (const QString &line : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        n += line.startsWith(QLatin1String("- "));
    return n;
}
} // namespace

QCoro::Task<std::vector<MemoryComparison>> MemoryNotes::compareMemories(QStringList questions) const {
    QPointer<const MemoryNotes> self(this);
    std::vector<MemoryComparison> rows;
    for (const MemorySource source : {MemorySource::Mirn, MemorySource::BuiltIn}) {
        if (!self)
            break;
        // Without a bridge there is no row for mirn at all, rather than one full of zeros.
        if (source == MemorySource::Mirn && !self->m_n.memory->mirn())
            continue;
        MemoryComparison row;
        row.source = source;
        row.asked = int(questions.size());
        double seconds = 0;
        double notes = 0;
        for (qsizetype i = 0; i < questions.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            QString found;
            // The previous question may have suspended this coroutine, so the object is checked
            // again before its members are used.
            if (!self)
                break;
            if (source == MemorySource::BuiltIn) {
                auto lookUp = memoryNotes(questions[i], MemorySource::BuiltIn);
                found = co_await std::move(lookUp);
            } else if (const std::optional<MirnBridge> bridge = self->m_n.memory->mirn()) {
                // Read again for every question: the tool may have gone meanwhile.
                auto lookUp = bridge->context(questions[i]);
                found = co_await std::move(lookUp);
            }
            seconds += double(timer.nsecsElapsed()) / 1e9;
            const int count = countNotes(source, found);
            notes += count;
            // Adds one for a question that brought at least one note, however many there were.
            row.answered += count >= 1;
            if (i == 0) {
                // The sample comes from the first question and starts at the first marker, leaving
                // out what stands before it; text without a marker is taken from its beginning.
                const qsizetype marker = found.indexOf(mirnNoteMarker);
                row.sample = Text::prefix(marker >= 0 ? found.mid(marker) : found, comparisonSampleCharacters);
            }
        }
        // Averages per question: 2 seconds and 6 notes over 4 questions give 500 milliseconds and
        // 1.5 notes. With no questions the divisor is 1, which gives zeros instead of 0 divided by
        // 0.
        const double divisor = questions.isEmpty() ? 1 : double(questions.size());
        row.milliseconds = seconds / divisor * 1000;
        row.notes = notes / divisor;
        rows.push_back(row);
    }
    co_return rows;
}

} // namespace doduvadiv
