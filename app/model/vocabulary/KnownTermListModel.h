#pragma once

#include "model/meetings/WorkspaceData.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>

namespace doduvadiv {

// The terms the user said they know, from the profile, sorted by their text
// (plain case-sensitive order, so "Zed" comes before "api"), as a Qt item
// model. A profile change that leaves the set as it was (a new name or role)
// signals nothing; otherwise the rows that went and came are removed and
// inserted one by one, so a view keeps the other rows. Main thread.
class KnownTermListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit KnownTermListModel(WorkspaceData *data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const QStringList &terms() const { return m_terms; }

    // The set in the order the rows show it.
    static QStringList sorted(const QSet<QString> &terms);

Q_SIGNALS:
    // After every change of the rows.
    void countChanged();

private:
    void follow();

    QPointer<WorkspaceData> m_data;
    QStringList m_terms;
};

} // namespace doduvadiv
