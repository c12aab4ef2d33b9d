#pragma once

#include "model/live/LiveMeeting.h"

#include <QAbstractListModel>
#include <QPointer>
#include <vector>

namespace doduvadiv {

// One list of the live meeting as a Qt item model, fed by the meeting's row
// signals: each insert, change, removal and reset becomes the model's own.
// It keeps the ids of its rows, so a removal finds its row after the meeting
// has dropped it, and rows are read from the meeting's list in place. Main
// thread.
class LiveListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, FirstSubclassRole };

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The row with that id, or -1.
    int rowOf(const QString &id) const;
    QString idAt(int row) const { return m_ids[size_t(row)]; }

protected:
    LiveListModel(LiveMeeting *meeting, LiveMeeting::Rows list);
    LiveMeeting *meeting() const { return m_meeting; }
    // A role of a row that exists, other than its id.
    virtual QVariant rowData(int row, int role) const = 0;
    // The meeting's list as it is now: its length and the id of a row.
    virtual int size() const = 0;
    virtual QString idOf(int row) const = 0;
    // Takes the meeting's rows as they are (a subclass's constructor calls it).
    void load();

private:
    void inserted(LiveMeeting::Rows list, int row);
    void changed(LiveMeeting::Rows list, const QString &id);
    void removed(LiveMeeting::Rows list, const QString &id);
    void reset(LiveMeeting::Rows list);

    QPointer<LiveMeeting> m_meeting;
    LiveMeeting::Rows m_list;
    std::vector<QString> m_ids;
};

} // namespace doduvadiv
