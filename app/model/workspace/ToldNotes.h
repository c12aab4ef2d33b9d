#pragma once

#include "base/EventLog.h"
#include "briefing/ToldNote.h"
#include "records/ChatLine.h"

#include <QObject>
#include <memory>
#include <vector>

namespace doduvadiv {

// What the user told Ask that may matter before later meetings, kept in
// "told.json": loaded at start-up and on reload (built once from the saved
// conversations when the file does not exist yet), and grown by each user
// line worth keeping. Main thread.
class ToldNotes : public QObject {
    Q_OBJECT

public:
    // Where the first load reads what earlier conversations told (the Ask chat; tests stand in for it).
    class Conversations {
    public:
        virtual ~Conversations() = default;
        // The current conversation first, then each saved one, as their lines.
        virtual std::vector<std::vector<ChatLine>> conversations() const = 0;
    };

    // `path` is the workspace's "told.json".
    ToldNotes(QString path, const Conversations *conversations, std::shared_ptr<EventLog> log,
              QObject *parent = nullptr);

    const std::vector<ToldNote> &notes() const { return m_notes; }
    // Without the file, the notes are built from the conversations and kept
    // for saveBuilt.
    void load();
    // Saves notes that load built, so later starts read the file (also when
    // there are none); never over a file that appeared since.
    void saveBuilt();

    // Keeps a note of the user's line when it is worth keeping.
    void keep(const ChatLine &line, const QString &conversation);

Q_SIGNALS:
    void notesChanged();

private:
    void set(std::vector<ToldNote> notes);
    QString m_path;
    const Conversations *m_conversations;
    std::shared_ptr<EventLog> m_log;
    std::vector<ToldNote> m_notes;
    bool m_builtUnsaved = false;
};

} // namespace doduvadiv
