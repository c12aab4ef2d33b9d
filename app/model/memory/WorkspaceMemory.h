#pragma once

#include "model/memory/SharedLocalMemory.h"

#include "base/EventLog.h"
#include "memory/LearnedMemory.h"
#include "memory/MemoryStore.h"
#include "memory/MirnBridge.h"
#include "memory/PersonNote.h"
#include "records/JSONListStore.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppSettings;
class WorkspaceData;

// Which memory answers draw on. Never stored.
enum class MemorySource { Mirn, BuiltIn };
QString rawValue(MemorySource source);

// What a workspace remembers on its own: the learned memory ("memory.json"),
// the notes about people ("people.json"), and the external memory tool when
// one is installed. Main thread; the tool is looked for without waiting on it
// (its folders may be only on the login shell's PATH): mirnChanged() says
// when it was found.
class WorkspaceMemory : public QObject {
    Q_OBJECT

public:
    static inline const QString mirnNotFound =
        QStringLiteral("mirn was installed but Doduvadiv can't find it yet. Restart Doduvadiv.");

    // `workspace` is the local workspace the memory tool serves (none: the default one).
    WorkspaceMemory(const QString &folder, std::optional<QString> workspace, std::shared_ptr<EventLog> log,
                    AppSettings *settings, const WorkspaceData *data, QObject *parent = nullptr);

    // The learned memory; set does not save, keep sets and saves.
    const LearnedMemory &learned() const { return m_learned; }
    void setLearned(LearnedMemory memory);
    void keep(LearnedMemory memory);
    const MemoryStore &store() const { return m_store; }
    // The background for answer drafts, with what past meetings taught about the query.
    QString answerBackground(const QString &query) const;
    // Reads "memory.json" again (an unreadable file reads as empty).
    void load();
    // Learns the recapped meetings it has not learned yet, and saves.
    void relearn(const std::vector<MeetingRecord> &meetings);

    const std::vector<PersonNote> &personNotes() const { return m_personNotes; }
    // Replaces the notes and saves them.
    void setPersonNotes(std::vector<PersonNote> notes);
    void loadPersonNotes();

    // The external memory tool, once found installed.
    const std::optional<MirnBridge> &mirn() const { return m_mirn; }
    bool installingMirn() const { return m_installingMirn; }
    // mirn when the tool is installed and "useMirn" is on; built-in otherwise.
    MemorySource memorySource() const;
    // The on-device index of this memory, shared with the look-ups that run off the main thread.
    const SharedLocalMemoryPtr &localMemory() const { return m_local; }
    // Installs the tool and makes it the memory source; absent on success,
    // else the text for the install card.
    QCoro::Task<std::optional<QString>> installMirn();

Q_SIGNALS:
    void learnedChanged();
    void personNotesChanged();
    void mirnChanged();
    void installingMirnChanged();

private:
    void setInstalling(bool on);
    // Looks for the tool; applies what it finds unless an installation put one in place meanwhile.
    QCoro::Task<void> locateMirn();

    std::optional<QString> m_workspace;
    ProcessRunner m_runner; // where npm installs the memory tool from
    std::shared_ptr<EventLog> m_log;
    AppSettings *m_settings;
    const WorkspaceData *m_data;
    MemoryStore m_store;
    LearnedMemory m_learned;
    bool m_stored = false; // the last load decoded "memory.json"
    JSONListStore<PersonNote> m_personStore;
    std::vector<PersonNote> m_personNotes;
    std::optional<MirnBridge> m_mirn;
    bool m_installingMirn = false;
    SharedLocalMemoryPtr m_local = std::make_shared<SharedLocalMemory>();
};

} // namespace doduvadiv
