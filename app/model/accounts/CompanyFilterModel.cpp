/*
 * Narrows and orders the company list without copying it: rows map back to the source model, which
 * holds the companies and the prepared search and sort texts. A change of status or search takes a
 * new moment from the source and then reruns the row filter, while a change of sort only reorders.
 * A reset of the source renews that moment too, so one pass judges its companies against the same
 * time.
 */
#include "model/accounts/CompanyFilterModel.h"

#include <QLocale>
#include <algorithm>

namespace doduvadiv {

QString CompanyFilterModel::rawValue(Sort sort) {
    switch (sort) {
    case Sort::Recent:
        break;
    case Sort::Meetings:
        return QStringLiteral("meetings");
    case Sort::Name:
        return QStringLiteral("name");
    }
    return QStringLiteral("recent");
}

CompanyFilterModel::Sort CompanyFilterModel::sortFrom(const QString &raw) {
    for (Sort s : {Sort::Recent, Sort::Meetings, Sort::Name})
        if (rawValue(s) == raw)
            return s;
    return Sort::Recent;
}

CompanyFilterModel::CompanyFilterModel(CompanyListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
    // The status of a company depends on now: every reset filters afresh.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_now = m_source->now(); });
    m_now = source->now();
}

const CustomerCalls::Company &CompanyFilterModel::company(int row) const {
    return m_source->company(mapToSource(index(row, 0)).row());
}

void CompanyFilterModel::setStatusFilter(std::optional<Status> status) {
    if (status == m_status)
        return;
    m_status = status;
    // Renewed before the filter reruns, because filterAcceptsRow judges the status against this
    // moment.
    m_now = m_source->now();
    invalidateRowsFilter();
}

void CompanyFilterModel::setSearch(const QString &search) {
    if (search == m_search)
        return;
    m_search = search;
    // Folded the same way as the source's search texts, so the case-sensitive contains in
    // filterAcceptsRow still matches: "ACME" finds "acme.com".
    m_folded = QLocale().toLower(search);
    m_now = m_source->now();
    invalidateRowsFilter();
}

void CompanyFilterModel::setSort(Sort sort) {
    if (sort == m_sort)
        return;
    m_sort = sort;
    applySort();
}

// Qt's sort returns early when column and order are unchanged, so going from Meetings to Name
// needs invalidate to compare the rows again. Column -1 gives back the source order.
void CompanyFilterModel::applySort() {
    // "Last met" keeps the list's own order.
    if (m_sort == Sort::Recent)
        QSortFilterProxyModel::sort(-1);
    else if (sortColumn() == 0)
        invalidate(); // sorted already, by the other order: sort again
    else
        QSortFilterProxyModel::sort(0, Qt::AscendingOrder);
}

bool CompanyFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    if (m_status && m_source->company(sourceRow).status(m_now) != *m_status)
        return false;
    if (m_search.isEmpty())
        return true;
    // Name, domain, then people's names; e-mail addresses are not searched.
    const QStringList &texts = m_source->searchTexts(sourceRow);
    return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(m_folded); });
}

// The "lesser" row is shown first, so the meetings comparison is turned round: 5 meetings go
// before 3, and between two companies with 5 the later last meeting wins.
bool CompanyFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const int l = left.row(), r = right.row();
    const Company &a = m_source->company(l), &b = m_source->company(r);
    if (m_sort == Sort::Meetings) {
        if (a.meetingCount() != b.meetingCount())
            return a.meetingCount() > b.meetingCount();
        if (a.lastMeeting != b.lastMeeting)
            return a.lastMeeting > b.lastMeeting;
    } else if (m_sort == Sort::Name) {
        const int c = m_source->nameKey(l).compare(m_source->nameKey(r));
        if (c != 0)
            return c < 0;
    }
    // Equal companies keep the list's order.
    return l < r;
}

} // namespace doduvadiv
