#pragma once

#include "model/meetings/MeetingList.h"

#include <QAbstractListModel>
#include <QPointer>

namespace doduvadiv {

// Every meeting of the workspace, newest first, as a Qt item model for the
// screens that list them. Follows the list's row signals; when the list's
// signals were held back (the start-up loads quietly), its next
// meetingsChanged finds the revision moved and starts the rows over. Main
// thread.
class MeetingListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, StartedAtRole };

    explicit MeetingListModel(MeetingList *list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The meeting of a row the model holds.
    const MeetingRecord &meeting(int row) const { return m_list->meetings()[size_t(row)]; }
    // That row's record stamp: new for every version of the meeting.
    quint64 stamp(int row) const { return m_list->stamp(size_t(row)); }
    const MeetingList *list() const { return m_list; }

private:
    void reset();

    QPointer<MeetingList> m_list;
    int m_count = 0;
    quint64 m_revision = 0; // the list's revision the rows stand at
    // The row being inserted while views are told it is about to be: the
    // list has it already, the model's rows not yet.
    int m_inserting = -1;
};

} // namespace doduvadiv
