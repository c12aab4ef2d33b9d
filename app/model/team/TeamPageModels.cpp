/*
 * Holds the Team page's fetched recaps and rules as keyed row models, and narrows or orders such
 * models through sort and filter proxies. Loads fill TeamPageState through its setters, and the
 * proxies read typed records straight from their source's rows() instead of through item roles.
 * Row numbers therefore come in two kinds: recap(), item() and member() take proxy rows and map
 * them back, while the filter and comparison hooks already receive source rows.
 */
#include "model/team/TeamPageModels.h"

namespace doduvadiv {

TeamPageState::TeamPageState(QObject *parent)
    : QObject(parent),
      m_recaps(new KeyedRows<Shares::Listed>([](const Shares::Listed &r) { return r.id; },
                                             [](const Shares::Listed &r) { return r.title; }, this)),
      m_rules(new KeyedRows<TeamTools::Rule>([](const TeamTools::Rule &r) { return r.id; },
                                             [](const TeamTools::Rule &r) { return r.id; }, this)) {}

void TeamPageState::setRecaps(const std::vector<Shares::Listed> &recaps) { m_recaps->update(recaps); }

void TeamPageState::setRules(std::optional<TeamTools::Rules> rules) {
    // No record empties the list just as a record without rules does; only m_record keeps the two
    // apart.
    m_rules->update(rules ? rules->rules : std::vector<TeamTools::Rule>{});
    if (rules == m_record)
        return;
    // Stored before the signal, so a slot that reads the rows and the record finds both new.
    m_record = std::move(rules);
    Q_EMIT rulesChanged();
}

void TeamPageState::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

RecapFilter::RecapFilter(KeyedRows<Shares::Listed> *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
}

void RecapFilter::setFilter(TeamPageRules::NotesFilter filter) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    invalidateRowsFilter();
}

const Shares::Listed &RecapFilter::recap(int row) const {
    // The row must exist in the proxy: an invalid index maps to row -1, which no element has.
    return m_source->rows()[size_t(mapToSource(index(row, 0)).row())];
}

bool RecapFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    return TeamPageRules::keeps(m_filter, m_source->rows()[size_t(sourceRow)]);
}

OpenItems::OpenItems(KeyedRows<Discussion::Assigned> *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
}

const Discussion::Assigned &OpenItems::item(int row) const {
    return m_source->rows()[size_t(mapToSource(index(row, 0)).row())];
}

bool OpenItems::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    return !m_source->rows()[size_t(sourceRow)].done;
}

MemberOrder::MemberOrder(KeyedRows<Teams::Member> *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
    // With the dynamic flag, rows that arrive or change after sort(0) are placed by lessThan too.
    setDynamicSortFilter(true);
    sort(0);
}

const Teams::Member &MemberOrder::member(int row) const {
    return m_source->rows()[size_t(mapToSource(index(row, 0)).row())];
}

bool MemberOrder::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    return TeamPageRules::memberBefore(m_source->rows()[size_t(left.row())], m_source->rows()[size_t(right.row())]);
}

} // namespace doduvadiv
