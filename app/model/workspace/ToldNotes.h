#pragma once

#include "base/EventLog.h"
#include "briefing/ToldNote.h"
#include "records/ChatLine.h"

#include <QObject>
#include <functional>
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
    struct Services {
        std::shared_ptr<EventLog> log;
        QString path; // "told.json"
        // The current conversation first, then each saved one, as their lines.
        std::function<std::vector<std::vector<ChatLine>>()> conversations;
    };

    explicit ToldNotes(Services services, QObject *parent = nullptr);

    const std::vector<ToldNote> &notes() const { return m_notes; }
    void load();
    // Keeps a note of the user's line when it is worth keeping.
    void keep(const ChatLine &line, const QString &conversation);

Q_SIGNALS:
    void notesChanged();

private:
    void set(std::vector<ToldNote> notes);
    void write(const QString &line) const;

    Services m_s;
    std::vector<ToldNote> m_notes;
};

} // namespace doduvadiv
