#pragma once

#include "memory/CustomerCalls.h"
#include "records/MeetingRecord.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <vector>

namespace doduvadiv {

class MeetingList;

// A company's stored meetings grouped by calendar month, newest month first;
// one row per month. Made again when the stored meetings change; the company
// stays as it was opened. Main thread.
class TimelineModel : public QAbstractListModel {
    Q_OBJECT

  public:
    struct Row {
        QString id;
        QDateTime startedAt;
        QString title;   // the meeting's display title
        QString summary; // the recap's summary; empty without one
        bool operator==(const Row &) const = default;
    };
    struct Month {
        QDateTime key; // the month's first moment, local time
        std::vector<Row> rows;
        // "MARCH 2026" in the user's locale.
        QString title() const;
    };

    // The meetings of `ids` that are stored (the first of a repeated id),
    // in the order of `ids`, grouped by month, newest month first.
    static std::vector<Month> months(const std::vector<MeetingRecord> &meetings, const QStringList &ids);

    TimelineModel(const MeetingList *meetings, CustomerCalls::Company company, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const Month &month(int row) const { return m_months[size_t(row)]; }
    const std::vector<Month> &months() const { return m_months; }

  private:
    void refresh();

    QPointer<const MeetingList> m_meetings;
    CustomerCalls::Company m_company;
    std::vector<Month> m_months;
};

} // namespace doduvadiv
