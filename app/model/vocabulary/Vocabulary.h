#pragma once

#include "model/meetings/WorkspaceData.h"
#include "model/vocabulary/CorrectionListModel.h"
#include "model/vocabulary/KnownTermListModel.h"

#include <QObject>

namespace doduvadiv {

// The two lists through which the app learns the user's words, as the
// settings list them: the terms the user knows and the transcription fixes,
// each as an item model kept for the life of the model, and the two ways to
// take an entry back. Main thread.
class Vocabulary : public QObject {
    Q_OBJECT
public:
    explicit Vocabulary(WorkspaceData *data, QObject *parent = nullptr);

    KnownTermListModel *terms() const { return m_terms; }
    CorrectionListModel *corrections() const { return m_corrections; }

    // Hints may show the term again: removes it exactly as stored and saves the profile.
    void forget(const QString &term);
    // Keeps every fix with another id and saves the list; a failed save is
    // logged by the store and the fix stays removed in memory.
    void deleteCorrection(const QString &id);

private:
    WorkspaceData *m_data;
    KnownTermListModel *m_terms;
    CorrectionListModel *m_corrections;
};

} // namespace doduvadiv
