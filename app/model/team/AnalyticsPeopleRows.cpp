/*
 * Shows a report's members as a flat, read-only table. setMembers swaps in the whole list together
 * with the moment it is viewed from, and views then pull cells through data, which checks the
 * index and leaves the wording to text. The Column enum ties the cells, the tooltips and the
 * header titles together, so its order must match theirs.
 */
#include "model/team/AnalyticsPeopleRows.h"

#include "model/ask/AskRules.h"
#include "model/team/TeamSheetRules.h"

#include <QCoreApplication>

namespace doduvadiv {

namespace {
QString peopleText(const char *text) { return QCoreApplication::translate("TeamAnalytics", text); }
const QString dash = QStringLiteral("\u2014");
} // namespace

AnalyticsPeopleRows::AnalyticsPeopleRows(QObject *parent) : QAbstractTableModel(parent) {}

void AnalyticsPeopleRows::setMembers(std::vector<TeamInsights::Report::Member> members, QDateTime now) {
    // The members and the moment change inside one reset, so views don't read new rows against an
    // old time. Ages are measured from this stored moment and stand still until the next call.
    beginResetModel();
    m_members = std::move(members);
    m_now = std::move(now);
    endResetModel();
}

int AnalyticsPeopleRows::rowCount(const QModelIndex &parent) const {
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : int(m_members.size());
}
int AnalyticsPeopleRows::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString AnalyticsPeopleRows::text(int row, int column) const {
    // The row is not checked here: a direct caller must pass one below rowCount(), as data does.
    const TeamInsights::Report::Member &m = m_members[size_t(row)];
    switch (column) {
    case Name:
        return m.displayName();
    case Meetings:
        return m.sharesMeetingCounts ? QString::number(m.meetings) : dash;
    case Hours:
        // The cast keeps the fraction: 90 minutes are 1.5 hours, where whole-number division would
        // give 1.
        return m.sharesMeetingCounts ? TeamSheetRules::oneDecimal(double(m.minutes) / 60, m_locale) : dash;
    case Shared:
        return QString::number(m.shared);
    case Comments:
        return QString::number(m.comments);
    case ActionItems:
        return QString::number(m.actionItemsDone) + QStringLiteral(" / ") + QString::number(m.actionItems);
    case LastActive:
        if (const std::optional<QDateTime> last = m.lastActiveDate())
            return AskRules::age(*last, m_now);
        return peopleText("Never");
    default:
        return {};
    }
}

QVariant AnalyticsPeopleRows::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const TeamInsights::Report::Member &m = m_members[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::ToolTipRole:
        if ((index.column() == Meetings || index.column() == Hours) && !m.sharesMeetingCounts)
            return peopleText("Doesn't share meeting counts");
        return {};
    // This role and the next describe the whole row, so they answer the same in any column.
    case RoleTitleRole:
        return Teams::title(m.role);
    case IdRole:
        return m.email;
    default:
        return {};
    }
}

QVariant AnalyticsPeopleRows::headerData(int section, Qt::Orientation orientation, int role) const {
    // Indexed by Column, so a new column needs its title at the same position.
    static const char *const titles[] = {"Name", "Meetings", "Hours", "Shared", "Comments", "Action items",
                                         "Last active"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return peopleText(titles[section]);
}

} // namespace doduvadiv
