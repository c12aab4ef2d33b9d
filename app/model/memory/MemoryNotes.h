#pragma once

#include "model/memory/WorkspaceMemory.h"

#include "base/Clock.h"
#include "base/TaskHandle.h"
#include "hints/HintEngine.h"
#include "memory/LearnedMemory.h"
#include "memory/MirnBridge.h"
#include "memory/PersonNote.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class BackgroundIndex;
class MeetingList;
class ProviderSettings;
class Runners;
class WorkspaceData;

// One memory measured on the user's own questions; identified by its source.
struct MemoryComparison {
    MemorySource source = MemorySource::BuiltIn;
    double milliseconds = 0; // mean look-up time per question
    double notes = 0;        // mean notes found per question
    int answered = 0;        // questions with at least one note
    int asked = 0;
    QString sample; // the start of what the first question found
    QString id() const { return rawValue(source); }
};

// The memory notes every memory-based prompt starts from: the best local
// lines, then what the external memory tool knows after "From mirn:". Also
// the notes prefetched while the user types, and the look-up the hint
// engine's cards use. Main thread.
class MemoryNotes : public QObject {
    Q_OBJECT

public:
    // Notes prefetched for the text being typed in the Ask composer.
    struct DraftNotes {
        QString query;
        QString notes;
        MemorySource source = MemorySource::BuiltIn;
        bool operator==(const DraftNotes &) const = default;
    };

    static constexpr int localLines = 12;
    static constexpr int cardMemoryCharacters = 2500;
    static constexpr int cardBriefs = 2;
    // A draft warms up after this pause in typing, when it is longer than warmUpMinimum characters.
    static constexpr std::chrono::milliseconds warmUpPause{350};
    static constexpr int warmUpMinimum = 5;
    static inline const QString mirnHeading = QStringLiteral("\n\nFrom mirn:\n");
    static inline const QString cardMemoryHeading = QStringLiteral("From the user's memory:\n");

    struct Neighbours {
        WorkspaceMemory *memory;
        ProviderSettings *providers;
        const Runners *runners;
        // The background briefs of the card look-up.
        BackgroundIndex *index;
        WorkspaceData *data;
        MeetingList *meetings;
        std::shared_ptr<Clock> clock;
    };

    explicit MemoryNotes(Neighbours neighbours, QObject *parent = nullptr);

    // The one procedure that builds the notes. The mirn call (a child process,
    // up to 20 s) starts first and runs while the local lines are built.
    static QCoro::Task<QString> combinedNotes(QString query, SharedLocalMemoryPtr local, LearnedMemory memory,
                                              std::vector<PersonNote> people, std::optional<MirnBridge> mirn);
    // The notes from a given source (the bridge only for mirn, whatever the setting).
    QCoro::Task<QString> memoryNotes(const QString &query, MemorySource source) const;
    // The prefetched notes when they were built for exactly this text and
    // the current source, else afresh from the current source.
    QCoro::Task<QString> memoryNotes(const QString &query) const;

    const std::optional<DraftNotes> &draftNotes() const { return m_draftNotes; }
    void setDraftNotes(std::optional<DraftNotes> notes);
    // The text being typed changed (Ask's composer or the in-call chat box):
    // after a pause, ready the chat runner's tools and prefetch the notes.
    void draftChanged(const QString &text);

    // The hint engine's context look-up: told notes, up to two background
    // briefs and the memory notes, from what the model holds now. Safe to
    // call from any thread; it keeps no reference to the model.
    HintEngine::ContextLookup cardContextLookup(const std::optional<QString> &told) const;

    // Questions to compare the memories on: the first open tasks, then what
    // was decided in the newest meetings.
    QStringList sampleMemoryQuestions() const;
    // Looks every question up in mirn (when installed, whatever the setting)
    // and then in the built-in memory, one after another; one row per memory.
    QCoro::Task<std::vector<MemoryComparison>> compareMemories(QStringList questions) const;

    static constexpr int sampleTasks = 3;
    static constexpr int sampleMeetings = 3;
    static constexpr int sampleQuestions = 5;
    static constexpr int comparisonSampleCharacters = 600;
    static inline const QString mirnNoteMarker = QStringLiteral("### claim.");

Q_SIGNALS:
    void draftNotesChanged();

private:
    Neighbours m_n;
    std::optional<DraftNotes> m_draftNotes;
    std::optional<TaskHandle> m_draftTask;
};

} // namespace doduvadiv
