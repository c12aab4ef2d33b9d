#pragma once

#include "team/TeamInsights.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QLocale>
#include <vector>

namespace doduvadiv {

// The analytics report's people as a table: name, meetings, hours, shared,
// comments, action items, last active; in the server's order. Meetings and
// hours are a dash for members who keep their counts to themselves. Main thread.
class AnalyticsPeopleRows : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Meetings, Hours, Shared, Comments, ActionItems, LastActive, ColumnCount };
    static constexpr int RoleTitleRole = Qt::UserRole + 1; // the member's role in the team
    static constexpr int IdRole = Qt::UserRole + 2;        // the e-mail address

    explicit AnalyticsPeopleRows(QObject *parent = nullptr);
    void setMembers(std::vector<TeamInsights::Report::Member> members, QDateTime now);
    const std::vector<TeamInsights::Report::Member> &members() const { return m_members; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // One cell's text, as the table shows it.
    QString text(int row, int column) const;

private:
    std::vector<TeamInsights::Report::Member> m_members;
    QDateTime m_now;
    QLocale m_locale;
};

} // namespace doduvadiv
