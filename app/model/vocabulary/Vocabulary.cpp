/*
 * Takes entries back by changing a copy and handing it to the workspace data; the two models are
 * not touched here, they follow the data's change signals.
 */
#include "model/vocabulary/Vocabulary.h"

namespace doduvadiv {

Vocabulary::Vocabulary(WorkspaceData *data, QObject *parent)
    : QObject(parent), m_data(data), m_terms(new KnownTermListModel(data, this)),
      m_corrections(new CorrectionListModel(data, this)) {}

void Vocabulary::forget(const QString &term) {
    UserProfile profile = m_data->profile();
    profile.knownTerms.remove(term);
    m_data->setProfile(profile);
}

void Vocabulary::deleteCorrection(const QString &id) {
    std::vector<Correction> kept;
    // Drops all entries with this id, repeated ones included; an unknown id still saves the list.
    for (const Correction &c : m_data->corrections())
        if (c.id != id)
            kept.push_back(c);
    m_data->setCorrections(kept);
    m_data->correctionStore().save(m_data->corrections());
}

} // namespace doduvadiv
