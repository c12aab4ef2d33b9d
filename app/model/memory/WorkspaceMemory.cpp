/*
 * Loads, changes and saves what the workspace has learned and noted about people, and decides
 * whether answers draw on that or on mirn. Setters go through assignObservable with the matching
 * change signal, and the saving methods write to disk after the member is set. Finding and
 * installing mirn are coroutines that may outlive the object, so each holds a QPointer and checks
 * it after a wait before touching members. Both fill m_mirn, which memorySource() reads together
 * with the setting. load() should come before relearn(), which relies on m_stored to skip needless
 * saves.
 */
#include "model/memory/WorkspaceMemory.h"

#include "model/settings/AppSettings.h"
#include "model/kit/Observable.h"
#include "model/settings/DerivedValues.h"
#include "model/meetings/WorkspaceData.h"

#include "memory/MirnInstaller.h"

#include <QPointer>

namespace doduvadiv {

WorkspaceMemory::WorkspaceMemory(const QString &folder, std::optional<QString> workspace, std::shared_ptr<EventLog> log,
                                 AppSettings *settings, const WorkspaceData *data, QObject *parent)
    : QObject(parent), m_workspace(std::move(workspace)), m_runner(folder), m_log(std::move(log)), m_settings(settings),
      m_data(data), m_store(folder + QStringLiteral("/memory.json")),
      m_personStore(JSONListStore<PersonNote>::onFile(folder + QStringLiteral("/people.json"))) {
    // The coroutine starts at once and carries on after the unused task is dropped, so
    // construction does not wait for the search.
    auto locating = locateMirn();
    Q_UNUSED(locating);
}

QString rawValue(MemorySource source) {
    return source == MemorySource::Mirn ? QStringLiteral("mirn") : QStringLiteral("builtIn");
}

MemorySource WorkspaceMemory::memorySource() const {
    // The setting alone is not enough: with useMirn on but no bridge found yet, the source is
    // built-in, and it switches once m_mirn is filled.
    if (m_mirn && m_settings->useMirn())
        return MemorySource::Mirn;
    return MemorySource::BuiltIn;
}

namespace {
// The tool at its place, serving `workspace`.
QCoro::Task<std::optional<MirnBridge>> locatedMirn(std::optional<QString> workspace) {
    auto locating = MirnBridge::locate();
    std::optional<MirnBridge> bridge = co_await std::move(locating);
    if (bridge)
        bridge->localWorkspace = workspace;
    co_return bridge;
}
} // namespace

QCoro::Task<void> WorkspaceMemory::locateMirn() {
    QPointer<WorkspaceMemory> self(this);
    auto locating = locatedMirn(m_workspace);
    std::optional<MirnBridge> bridge = co_await std::move(locating);
    // The order matters: self is tested before self->m_mirn, because the object may have gone
    // during the wait.
    if (!self || !bridge || self->m_mirn)
        co_return;
    self->m_mirn = std::move(bridge);
    Q_EMIT self->mirnChanged();
}

QString WorkspaceMemory::answerBackground(const QString &query) const {
    return DerivedValues::answerBackground(m_data->background(), m_learned.digest(query, 20));
}

void WorkspaceMemory::setLearned(LearnedMemory memory) {
    assignObservable(this, m_learned, std::move(memory), &WorkspaceMemory::learnedChanged);
}

void WorkspaceMemory::keep(LearnedMemory memory) {
    setLearned(std::move(memory));
    m_store.save(m_learned);
}

void WorkspaceMemory::load() {
    std::optional<LearnedMemory> stored = m_store.read();
    // A failed read leaves this false, which makes the next relearn() write the file even when
    // there is nothing to learn.
    m_stored = stored.has_value();
    setLearned(std::move(stored).value_or(LearnedMemory()));
}

void WorkspaceMemory::relearn(const std::vector<MeetingRecord> &meetings) {
    // A meeting without a summary is passed over without being marked, so a later call can still
    // learn it once it has one.
    const auto unlearned = [&](const MeetingRecord &m) { return m.summary && !m_learned.learnedMeetings.contains(m.id); };
    // Nothing new, and the file holds what was loaded: saving would write the
    // same memory again (and wait for the disk) on every start.
    if (m_stored && std::none_of(meetings.begin(), meetings.end(), unlearned))
        return;
    // The whole batch is learned into a copy, so observers never see a half-learned memory.
    LearnedMemory memory = m_learned;
    for (const MeetingRecord &m : meetings)
        if (unlearned(m))
            memory.learn(m);
    setLearned(std::move(memory));
    // Keeps the result of the save: after a failed one, the next call tries again even with no new
    // meetings.
    m_stored = m_store.save(m_learned); // also when nothing was learned
}

void WorkspaceMemory::setPersonNotes(std::vector<PersonNote> notes) {
    assignObservable(this, m_personNotes, std::move(notes), &WorkspaceMemory::personNotesChanged);
    m_personStore.save(m_personNotes);
}

void WorkspaceMemory::loadPersonNotes() {
    assignObservable(this, m_personNotes, m_personStore.load(), &WorkspaceMemory::personNotesChanged);
}

void WorkspaceMemory::setInstalling(bool on) {
    assignObservable(this, m_installingMirn, on, &WorkspaceMemory::installingMirnChanged);
}

QCoro::Task<std::optional<QString>> WorkspaceMemory::installMirn() {
    QPointer<WorkspaceMemory> self(this);
    setInstalling(true);
    auto installing = MirnInstaller::install(m_runner, m_log);
    const std::optional<QString> failure = co_await std::move(installing);
    // The failure is still returned when the object is gone, but nothing of the object is touched.
    if (!self)
        co_return failure;
    if (failure) {
        m_log->write(QStringLiteral("mirn install: ") + *failure);
        setInstalling(false);
        co_return failure;
    }
    auto locating = locatedMirn(m_workspace);
    std::optional<MirnBridge> installed = co_await std::move(locating);
    if (!self)
        co_return std::nullopt;
    // Set without the check locateMirn() makes, so what is found after an installation replaces an
    // earlier bridge.
    m_mirn = std::move(installed);
    Q_EMIT mirnChanged();
    if (!m_mirn) {
        setInstalling(false);
        co_return mirnNotFound;
    }
    // Turned on only once the tool has been found; the early returns above leave the user's
    // setting as it was.
    m_settings->setUseMirn(true);
    // A copy in the coroutine's own frame, because m_mirn could be destroyed with the object
    // during the wait below.
    const MirnBridge bridge = *m_mirn;
    auto workspace = bridge.ensureWorkspace();
    co_await std::move(workspace);
    if (!self)
        co_return std::nullopt;
    m_log->write(QStringLiteral("mirn installed at ") + bridge.executable);
    setInstalling(false);
    co_return std::nullopt;
}

} // namespace doduvadiv
