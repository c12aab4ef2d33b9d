#include "model/live/KnownTerms.h"

#include "model/live/LiveMeeting.h"
#include "model/meetings/WorkspaceData.h"

#include <QPointer>
#include <QTimer>

namespace doduvadiv {

KnownTerms::KnownTerms(WorkspaceData *data, LiveMeeting *live, std::shared_ptr<EventLog> log, QObject *parent)
    : QObject(parent), m_data(data), m_live(live), m_log(std::move(log)) {}

void KnownTerms::add(const QString &term) {
    UserProfile profile = m_data->profile();
    profile.markKnown(term);
    m_data->setProfile(profile);
}

void KnownTerms::remove(const QString &key) {
    UserProfile profile = m_data->profile();
    profile.knownTerms.remove(key);
    m_data->setProfile(profile);
}

void KnownTerms::markKnown(const Hint &hint) {
    // A hint with no heard form passes its term here, the same as the next line.
    add(hint.heardAs.value_or(hint.term));
    add(hint.term);
    m_live->removeHint(hint.id);
    // The engine running when the task runs learns the term for the rest of its meeting.
    QPointer<LiveMeeting> live(m_live);
    const QString term = hint.term;
    QTimer::singleShot(0, this, [live, term] {
        if (live && live->engine())
            live->engine()->markKnown(term);
    });
    m_log->write(QStringLiteral("marked known: ") + hint.term);
}

void KnownTerms::markUnknown(const Hint &hint) {
    // Known terms are removed by key, so the term is normalized first; add() takes it as written.
    remove(UserProfile::normalize(hint.term));
    if (hint.heardAs)
        remove(UserProfile::normalize(*hint.heardAs));
    m_log->write(QStringLiteral("marked new again: ") + hint.term);
}

void KnownTerms::markKnown(const TermEntry &term, bool known) {
    if (!known) {
        remove(UserProfile::normalize(term.term));
        return;
    }
    // Adding tells the listeners, which may rebuild the list `term` lives in.
    const QString text = term.term;
    const std::optional<QString> heardAs = term.heardAs;
    add(text);
    if (heardAs)
        add(*heardAs);
}

} // namespace doduvadiv
