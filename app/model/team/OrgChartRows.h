#pragma once

#include "model/team/TeamSheetRules.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <memory>

namespace doduvadiv {

// One imported chart with its index, shared by the sheet's row models.
struct IndexedOrgChart {
    explicit IndexedOrgChart(OrgChart c) : chart(std::move(c)), index(chart) {}
    IndexedOrgChart(const IndexedOrgChart &) = delete;
    IndexedOrgChart &operator=(const IndexedOrgChart &) = delete;
    const OrgChart chart;
    const TeamSheetRules::OrgIndex index; // points into `chart`
};

// The roles of the org chart's row models.
namespace OrgRowRole {
inline constexpr int Id = Qt::UserRole + 1; // the member's chart position, as text
inline constexpr int Member = Qt::UserRole + 2; // the chart position
inline constexpr int Depth = Qt::UserRole + 3;
inline constexpr int Expanded = Qt::UserRole + 4;
inline constexpr int Reports = Qt::UserRole + 5; // direct reports (a node's children)
} // namespace OrgRowRole

// The org chart's tree as the rows it shows: the roots, each opened one
// level, then whatever is opened. Closing a node forgets what was open below
// it. Main thread.
class OrgTreeRows : public QAbstractListModel {
    Q_OBJECT
public:
    struct Node {
        qsizetype member = 0;
        int depth = 0;
        bool expanded = false;
        qsizetype children = 0;
    };
    explicit OrgTreeRows(QObject *parent = nullptr);
    void setChart(std::shared_ptr<const IndexedOrgChart> chart);
    const Node &node(int row) const { return m_rows[size_t(row)]; }
    void setExpanded(int row, bool expanded);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<Node> childrenOf(const Node &node) const;
    std::shared_ptr<const IndexedOrgChart> m_chart;
    std::vector<Node> m_rows;
};

// Every member of the chart, in chart order.
class OrgMemberRows : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OrgMemberRows(QObject *parent = nullptr);
    void setChart(std::shared_ptr<const IndexedOrgChart> chart);
    const IndexedOrgChart *chart() const { return m_chart.get(); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::shared_ptr<const IndexedOrgChart> m_chart;
};

// The members a search finds, over OrgMemberRows: name, title, department or
// team holding the text in any case; the text used as typed. A keystroke
// that lengthens the text tests only the members the last one found, and
// the rows start over in one layout change (a filter diff removes each run
// of rows apart, each removal costing a pass over all rows).
class OrgSearchFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit OrgSearchFilter(OrgMemberRows *members, QObject *parent = nullptr);
    void setSearch(const QString &text);
    const QString &search() const { return m_search; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    OrgMemberRows *m_members;
    QString m_search;
    QString m_lowered;
    // Per chart member, whether the search finds it; empty until a search
    // runs on the present chart.
    std::vector<char> m_found;
};

} // namespace doduvadiv
