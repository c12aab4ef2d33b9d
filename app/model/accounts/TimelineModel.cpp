/*
 * Turns a company's meeting ids into month groups and offers one model row per month. The ids are
 * looked up in the stored meetings, grouped by local month and then sorted; the meetings inside a
 * month are reached through month(), not through data(). A change of the stored meetings rebuilds
 * the groups from scratch inside a model reset.
 */
#include "model/accounts/TimelineModel.h"

#include "model/meetings/MeetingList.h"

#include <QHash>
#include <QLocale>
#include <algorithm>

namespace doduvadiv {

namespace {
QDateTime monthOf(const QDateTime &date) {
    if (!date.isValid())
        return date;
    // Local time decides the month: a meeting at 23:30 UTC on 31 March belongs to April for a user
    // two hours ahead.
    const QDate day = date.toLocalTime().date();
    return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0));
}
} // namespace

QString TimelineModel::Month::title() const {
    const QLocale locale;
    return locale.toUpper(locale.toString(key.date(), QStringLiteral("MMMM yyyy")));
}

std::vector<TimelineModel::Month> TimelineModel::months(const std::vector<MeetingRecord> &meetings,
                                                        const QStringList &ids) {
    // The pointers lead into the caller's list and serve only this call; the rows built below hold
    // their own values.
    QHash<QString, const MeetingRecord *> byID;
    byID.reserve(qsizetype(meetings.size()));
    for (const MeetingRecord &m : meetings)
        if (!byID.contains(m.id))
            byID.insert(m.id, &m);
    std::vector<Month> out;
    // Keeps positions in out, not pointers, because the vector may move its months as it grows.
    // The positions hold only until the final sort.
    QHash<QDateTime, size_t> slot;
    // Meetings from March, January and March give two months, March with two rows in the order of
    // ids. The sort below moves whole months and leaves their rows alone.
    for (const QString &id : ids) {
        const MeetingRecord *m = byID.value(id);
        if (!m)
            continue;
        const QDateTime key = monthOf(m->startedAt);
        auto it = slot.find(key);
        if (it == slot.end()) {
            it = slot.insert(key, out.size());
            out.push_back(Month{key, {}});
        }
        out[*it].rows.push_back(
            Row{m->id, m->startedAt, m->displayTitle(), m->summary ? m->summary->summary : QString()});
    }
    std::stable_sort(out.begin(), out.end(), [](const Month &a, const Month &b) { return a.key > b.key; });
    return out;
}

TimelineModel::TimelineModel(const MeetingList *meetings, CustomerCalls::Company company, QObject *parent)
    : QAbstractListModel(parent), m_meetings(meetings), m_company(std::move(company)) {
    connect(meetings, &MeetingList::meetingsChanged, this, &TimelineModel::refresh);
    m_months = months(meetings->meetings(), m_company.meetingIDs);
}

void TimelineModel::refresh() {
    beginResetModel();
    // The meeting list may be destroyed before this model; the pointer is then null and no months
    // remain.
    m_months = m_meetings ? months(m_meetings->meetings(), m_company.meetingIDs) : std::vector<Month>{};
    endResetModel();
}

int TimelineModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_months.size());
}

QVariant TimelineModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_months.size()))
        return {};
    const Month &m = m_months[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return m.title();
    if (role == Qt::UserRole)
        return m.key;
    return {};
}

} // namespace doduvadiv
