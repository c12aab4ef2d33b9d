#pragma once

#include "model/kit/KeyedRows.h"
#include "model/team/TeamPageRules.h"

#include "team/Discussion.h"
#include "team/Shares.h"
#include "team/TeamTools.h"
#include "team/Teams.h"

#include <QObject>
#include <QSortFilterProxyModel>
#include <optional>
#include <vector>

namespace doduvadiv {

// The identity role of the team lists' rows (KeyedRows::RecordRole), through their filters.
inline constexpr int teamRecordRole = Qt::UserRole + 1;

// What the Team page fetches itself: the active team's shared recaps and its
// automation rules with their recent runs, and whether a load runs. Held by
// the page and by its load tasks, which apply only while theirs is the
// newest load. Main thread.
class TeamPageState : public QObject {
    Q_OBJECT
public:
    explicit TeamPageState(QObject *parent = nullptr);

    KeyedRows<Shares::Listed> *recaps() const { return m_recaps; }
    KeyedRows<TeamTools::Rule> *rules() const { return m_rules; }
    const std::optional<TeamTools::Rules> &rulesRecord() const { return m_record; }
    bool loading() const { return m_loading; }

    void setRecaps(const std::vector<Shares::Listed> &recaps);
    void setRules(std::optional<TeamTools::Rules> rules);
    void setLoading(bool loading);

    // A new load starts: the older ones apply nothing from now on.
    quint64 begin() { return ++m_generation; }
    bool newest(quint64 generation) const { return generation == m_generation; }

Q_SIGNALS:
    void loadingChanged();
    void rulesChanged();

private:
    KeyedRows<Shares::Listed> *m_recaps;
    KeyedRows<TeamTools::Rule> *m_rules;
    std::optional<TeamTools::Rules> m_record;
    bool m_loading = false;
    quint64 m_generation = 0;
};

// The shared recaps one notes filter keeps, in the server's order.
class RecapFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RecapFilter(KeyedRows<Shares::Listed> *source, QObject *parent = nullptr);
    TeamPageRules::NotesFilter filter() const { return m_filter; }
    void setFilter(TeamPageRules::NotesFilter filter);
    const Shares::Listed &recap(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    KeyedRows<Shares::Listed> *m_source;
    TeamPageRules::NotesFilter m_filter = TeamPageRules::NotesFilter::All;
};

// The assigned action items still open.
class OpenItems : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit OpenItems(KeyedRows<Discussion::Assigned> *source, QObject *parent = nullptr);
    const Discussion::Assigned &item(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    KeyedRows<Discussion::Assigned> *m_source;
};

// The team's members, the user first, then by display name.
class MemberOrder : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit MemberOrder(KeyedRows<Teams::Member> *source, QObject *parent = nullptr);
    const Teams::Member &member(int row) const;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    KeyedRows<Teams::Member> *m_source;
};

} // namespace doduvadiv
