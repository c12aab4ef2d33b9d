#pragma once

#include "model/meetings/WorkspaceData.h"

#include <QAbstractListModel>
#include <QPointer>

namespace doduvadiv {

// The transcription fixes in their stored order, as a Qt item model. A fix
// that went away removes its row, a new one is inserted at its place, a fix
// edited in place changes its row; only a reordering resets the rows.
// Main thread.
class CorrectionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, HeardRole, CorrectRole };

    explicit CorrectionListModel(WorkspaceData *data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    const Correction &correction(int row) const { return m_rows[size_t(row)]; }

Q_SIGNALS:
    // After every change of the rows.
    void countChanged();

private:
    void follow();

    QPointer<WorkspaceData> m_data;
    std::vector<Correction> m_rows;
};

} // namespace doduvadiv
