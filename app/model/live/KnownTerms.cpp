#include "model/live/KnownTerms.h"

#include "model/AppModel.h"

#include <QPointer>
#include <QTimer>

namespace doduvadiv {

KnownTerms::KnownTerms(AppModel *model) : QObject(model), m_model(model) {}

void KnownTerms::add(const QString &term) {
    UserProfile profile = m_model->data()->profile();
    profile.markKnown(term);
    m_model->data()->setProfile(profile);
}

void KnownTerms::remove(const QString &key) {
    UserProfile profile = m_model->data()->profile();
    profile.knownTerms.remove(key);
    m_model->data()->setProfile(profile);
}

void KnownTerms::markKnown(const Hint &hint) {
    add(hint.heardAs.value_or(hint.term));
    add(hint.term);
    m_model->live()->removeHint(hint.id);
    // The engine running when the task runs learns the term for the rest of its meeting.
    QPointer<AppModel> model(m_model);
    const QString term = hint.term;
    QTimer::singleShot(0, m_model, [model, term] {
        if (model && model->live()->engine())
            model->live()->engine()->markKnown(term);
    });
    m_model->log().write(QStringLiteral("marked known: ") + hint.term);
}

void KnownTerms::markUnknown(const Hint &hint) {
    remove(UserProfile::normalize(hint.term));
    if (hint.heardAs)
        remove(UserProfile::normalize(*hint.heardAs));
    m_model->log().write(QStringLiteral("marked new again: ") + hint.term);
}

void KnownTerms::markKnown(const TermEntry &term, bool known) {
    if (!known) {
        remove(UserProfile::normalize(term.term));
        return;
    }
    add(term.term);
    if (term.heardAs)
        add(*term.heardAs);
}

void KnownTerms::forget(const QString &key) { remove(key); }

} // namespace doduvadiv
