/*
 * Three list models over one shared, immutable chart. The tree model flattens the open nodes into
 * m_rows, where a node's visible descendants are the unbroken run of deeper rows right after it;
 * opening and closing insert and remove such runs. The member model lists the whole chart by
 * position, and the filter sits on top of it, keeping one match flag per member. A new chart goes
 * in by a model reset, which also clears those flags.
 */
#include "model/team/OrgChartRows.h"

namespace doduvadiv {

OrgTreeRows::OrgTreeRows(QObject *parent) : QAbstractListModel(parent) {}

// Needs a chart. Both callers have one: setChart tests for it, and setExpanded gets here only with
// a valid row, which exists only while a chart is set.
std::vector<OrgTreeRows::Node> OrgTreeRows::childrenOf(const Node &node) const {
    std::vector<Node> out;
    for (qsizetype c : m_chart->index.children(node.member))
        out.push_back({c, node.depth + 1, false, qsizetype(m_chart->index.reports(c).size())});
    return out;
}

void OrgTreeRows::setChart(std::shared_ptr<const IndexedOrgChart> chart) {
    beginResetModel();
    m_chart = std::move(chart);
    m_rows.clear();
    if (m_chart)
        for (qsizetype root : m_chart->index.roots()) {
            // Marked expanded because its children are added right below; the flag and the rows
            // must agree, or setExpanded would insert them twice or find none to remove.
            const Node node{root, 0, true, qsizetype(m_chart->index.reports(root).size())};
            m_rows.push_back(node);
            const std::vector<Node> below = childrenOf(node);
            m_rows.insert(m_rows.end(), below.begin(), below.end());
        }
    endResetModel();
}

void OrgTreeRows::setExpanded(int row, bool expanded) {
    // Asking for the state a node already has does nothing, which keeps its children from being
    // inserted a second time.
    if (row < 0 || row >= rowCount() || m_rows[size_t(row)].expanded == expanded || m_rows[size_t(row)].children == 0)
        return;
    Node &node = m_rows[size_t(row)];
    node.expanded = expanded;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {OrgRowRole::Expanded});
    if (expanded) {
        // Fetched before the insert, which may move the vector's storage and leave the node
        // reference dangling.
        const std::vector<Node> below = childrenOf(node);
        beginInsertRows({}, row + 1, row + int(below.size()));
        m_rows.insert(m_rows.begin() + row + 1, below.begin(), below.end());
        endInsertRows();
        return;
    }
    // Finds the last descendant by depth. With depths 0, 1, 2, 2, 1, closing row 1 stops at row 3,
    // since row 4 is back at depth 1, and rows 2 to 3 go.
    int last = row;
    while (last + 1 < rowCount() && m_rows[size_t(last + 1)].depth > node.depth)
        ++last;
    // beginRemoveRows must not be given an empty range.
    if (last == row)
        return;
    beginRemoveRows({}, row + 1, last);
    m_rows.erase(m_rows.begin() + row + 1, m_rows.begin() + last + 1);
    endRemoveRows();
}

int OrgTreeRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant OrgTreeRows::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Node &n = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return m_chart->chart.members[size_t(n.member)].name;
    // Member 7 at depth 2 in row 5 gives 7@2#5. The row number keeps ids apart within one state of
    // the list, and it shifts when rows open or close above.
    case OrgRowRole::Id:
        // The path down to the node: a member can show under two managers.
        return QString::number(n.member) + u'@' + QString::number(n.depth) + u'#' + QString::number(index.row());
    case OrgRowRole::Member:
        return qlonglong(n.member);
    case OrgRowRole::Depth:
        return n.depth;
    case OrgRowRole::Expanded:
        return n.expanded;
    case OrgRowRole::Reports:
        return qlonglong(n.children);
    default:
        return {};
    }
}

OrgMemberRows::OrgMemberRows(QObject *parent) : QAbstractListModel(parent) {}

void OrgMemberRows::setChart(std::shared_ptr<const IndexedOrgChart> chart) {
    beginResetModel();
    m_chart = std::move(chart);
    endResetModel();
}

int OrgMemberRows::rowCount(const QModelIndex &parent) const {
    // Zero rows without a chart also protects data(), whose row check then returns before m_chart
    // is used.
    return parent.isValid() || !m_chart ? 0 : int(m_chart->chart.members.size());
}

QVariant OrgMemberRows::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const qsizetype member = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return m_chart->chart.members[size_t(member)].name;
    case OrgRowRole::Id:
        return QString::number(member);
    case OrgRowRole::Member:
        return qlonglong(member);
    case OrgRowRole::Reports:
        return qlonglong(m_chart->index.reports(member).size());
    default:
        return {};
    }
}

OrgSearchFilter::OrgSearchFilter(OrgMemberRows *members, QObject *parent)
    : QSortFilterProxyModel(parent), m_members(members) {
    setSourceModel(members);
    // Changes in the source's data don't filter again by themselves; setSearch calls invalidate()
    // when the flags are ready.
    setDynamicSortFilter(false);
    // Another chart: what the last search found no longer applies.
    connect(members, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_found.clear(); });
}

// Going from "an" to "ann" tests only members flagged for "an"; going back to "an" tests all of
// them again.
void OrgSearchFilter::setSearch(const QString &text) {
    if (text == m_search)
        return;
    const QString lowered = text.toLower();
    const IndexedOrgChart *chart = m_members->chart();
    const size_t n = chart ? size_t(chart->index.size()) : 0;
    // Whatever holds the longer text holds the shorter one.
    const bool narrows = !m_lowered.isEmpty() && lowered.contains(m_lowered) && m_found.size() == n;
    // Stays empty for an empty text or a missing chart, so the loop below uses the chart only when
    // there is one.
    std::vector<char> found(lowered.isEmpty() ? 0 : n, 0);
    for (size_t i = 0; i < found.size(); ++i)
        found[i] = (!narrows || m_found[i]) && chart->index.matches(qsizetype(i), lowered);
    m_search = text;
    m_lowered = lowered;
    // Must be in place before invalidate(), which makes filterAcceptsRow read it.
    m_found = std::move(found);
    invalidate();
}

bool OrgSearchFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const IndexedOrgChart *chart = m_members->chart();
    // An empty search shows no rows rather than all of them.
    if (!chart || m_search.isEmpty())
        return false;
    // The flags count only when they cover the present chart. After a reset they are empty, and
    // each row is matched directly against the text still set.
    if (m_found.size() == size_t(chart->index.size()))
        return m_found[size_t(sourceRow)] != 0;
    return chart->index.matches(sourceRow, m_lowered);
}

} // namespace doduvadiv
