/*
 * Holds the told notes in memory and mirrors them to one JSON file. The load method fills the list
 * from that file or, without one, from the conversations, and then leaves the writing to
 * saveBuilt; keep merges in a single line's note and saves at once. Changes to the list go through
 * set, which signals only when the notes differ.
 */
#include "model/workspace/ToldNotes.h"

#include "briefing/ToldContext.h"
#include "base/Text.h"
#include "records/JSONListStore.h"

#include <QFileInfo>

namespace doduvadiv {

ToldNotes::ToldNotes(QString path, const Conversations *conversations, std::shared_ptr<EventLog> log,
                     QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_conversations(conversations), m_log(std::move(log)) {}

void ToldNotes::set(std::vector<ToldNote> notes) {
    if (notes == m_notes)
        return;
    m_notes = std::move(notes);
    Q_EMIT notesChanged();
}

void ToldNotes::load() {
    const auto store = JSONListStore<ToldNote>::onFile(m_path);
    m_builtUnsaved = false;
    if (QFileInfo::exists(m_path)) {
        set(store.load());
        return;
    }
    // First start of this folder: what earlier conversations told.
    set(ToldContext::merge(ToldContext::notes(m_conversations->conversations()), {}));
    m_builtUnsaved = true;
    if (!m_notes.empty())
        m_log->write(QStringLiteral("told: kept ") + QString::number(m_notes.size()) +
                     QStringLiteral(" notes from earlier conversations"));
}

void ToldNotes::saveBuilt() {
    // The exchange clears the flag on the first call whatever follows, so a second call writes
    // nothing until load builds again.
    if (!std::exchange(m_builtUnsaved, false) || QFileInfo::exists(m_path))
        return;
    JSONListStore<ToldNote>::onFile(m_path).save(m_notes);
}

void ToldNotes::keep(const ChatLine &line, const QString &conversation) {
    const std::optional<ToldNote> note = ToldContext::note(line, conversation);
    if (!note)
        return;
    set(ToldContext::merge({*note}, m_notes));
    // The save below writes the built notes along with the new one, which leaves saveBuilt nothing
    // to do.
    m_builtUnsaved = false;
    JSONListStore<ToldNote>::onFile(m_path).save(m_notes);
    m_log->write(QStringLiteral("told: kept a note (") + QString::number(Text::characterCount(note->text)) + QStringLiteral(" chars)"));
}

} // namespace doduvadiv
