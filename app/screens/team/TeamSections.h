#pragma once

#include "model/team/TeamPageRules.h"

#include "team/Teams.h"

#include <QWidget>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class MainNavigation;
class MemberOrder;
class OpenItems;
class RecapFilter;
class TeamPageState;
} // namespace doduvadiv

namespace doduvadiv::app {

class ChipFlow;
class ClampedText;
class HomeSectionHeader;
class LazyRows;
class TeamLink;
class TeamView;

// What waits for the user: open action items assigned to them, then the
// team notices (four, or up to a hundred after "Show All").
class NeedsYouSection : public QWidget {
    Q_OBJECT
public:
    NeedsYouSection(AppModel &model, TeamView &view, QWidget *parent = nullptr);
    HomeSectionHeader *header() const { return m_header; }
    LazyRows *items() const { return m_items; }
    LazyRows *notices() const { return m_notices; }
    bool caughtUpShown() const;
    QPushButton *showAllButton() const { return m_showAll; }
    void refresh();

private:
    void makeNotices(int limit);
    AppModel &m_model;
    TeamView &m_view;
    OpenItems *m_open;
    HomeSectionHeader *m_header;
    ClampedText *m_caughtUp;
    LazyRows *m_items;
    QVBoxLayout *m_noticeSlot;
    LazyRows *m_notices = nullptr;
    TeamLink *m_showAll;
    bool m_all = false;
};

// The team's shared recaps, filtered by who shared them.
class SharedNotesSection : public QWidget {
    Q_OBJECT
public:
    SharedNotesSection(AppModel &model, TeamView &view, TeamPageState &state, QWidget *parent = nullptr);
    RecapFilter *filtered() const { return m_filtered; }
    void setFilter(TeamPageRules::NotesFilter filter);
    QAbstractButton *segment(TeamPageRules::NotesFilter filter) const;
    LazyRows *rows() const { return m_rows; }
    bool loadingShown() const;
    QString emptyText() const; // empty while not shown
    QPushButton *showAllButton() const { return m_showAll; }
    void refresh();

private:
    void makeRows(int limit);
    AppModel &m_model;
    TeamView &m_view;
    TeamPageState &m_state;
    RecapFilter *m_filtered;
    QButtonGroup *m_segments;
    QWidget *m_loading;
    ClampedText *m_empty;
    QVBoxLayout *m_rowSlot;
    LazyRows *m_rows = nullptr;
    TeamLink *m_showAll;
    bool m_all = false;
};

// The user's next calendar meetings that teammates attend.
class MeetingsTogetherSection : public QWidget {
    Q_OBJECT
public:
    MeetingsTogetherSection(AppModel &model, TeamView &view, QWidget *parent = nullptr);
    // Each row's title, then its names.
    QStringList rowTexts() const;
    QString emptyText() const;
    void refresh();

private:
    AppModel &m_model;
    TeamView &m_view;
    ClampedText *m_empty;
    QVBoxLayout *m_rows;
    QStringList m_texts;
};

// The team's members, the user first.
class PeopleSection : public QWidget {
    Q_OBJECT
public:
    PeopleSection(AppModel &model, MainNavigation &nav, TeamView &view, QWidget *parent = nullptr);
    HomeSectionHeader *header() const { return m_header; }
    LazyRows *rows() const { return m_rows; }
    QPushButton *showAllButton() const { return m_showAll; }
    QPushButton *inviteLink() const { return m_invite; }
    QString pendingText() const; // empty while not shown
    // A member's second line: org title and department, else the role.
    QString secondLine(const Teams::Member &member) const;
    void refresh();

private:
    void makeRows(int limit);
    AppModel &m_model;
    MainNavigation &m_nav;
    TeamView &m_view;
    MemberOrder *m_order;
    HomeSectionHeader *m_header;
    QWidget *m_rowBox;
    LazyRows *m_rows = nullptr;
    TeamLink *m_showAll;
    TeamLink *m_invite;
    bool m_expanded = false;
    ClampedText *m_pending;
};

// The org chart's departments as bars.
class OrgSection : public QWidget {
    Q_OBJECT
public:
    OrgSection(AppModel &model, MainNavigation &nav, TeamView &view, QWidget *parent = nullptr);
    HomeSectionHeader *header() const { return m_header; }
    // "name count" per bar row.
    QStringList barTexts() const;
    bool importShown() const;
    void refresh();

private:
    AppModel &m_model;
    TeamView &m_view;
    HomeSectionHeader *m_header;
    QVBoxLayout *m_bars;
    QWidget *m_import;
    QStringList m_texts;
};

// The last ten team terms as chips.
class GlossarySection : public QWidget {
    Q_OBJECT
public:
    GlossarySection(AppModel &model, TeamView &view, QWidget *parent = nullptr);
    HomeSectionHeader *header() const { return m_header; }
    QStringList chipTexts() const;
    QStringList chipHelp() const;
    bool emptyShown() const;
    void refresh();

private:
    AppModel &m_model;
    HomeSectionHeader *m_header;
    ClampedText *m_empty;
    QWidget *m_chips;
    ChipFlow *m_flow;
};

// The team's automation rules and how the last run went.
class AutomationsSection : public QWidget {
    Q_OBJECT
public:
    AutomationsSection(TeamView &view, TeamPageState &state, QWidget *parent = nullptr);
    HomeSectionHeader *header() const { return m_header; }
    LazyRows *rows() const { return m_rows; }
    QString lastRunText() const; // empty while not shown
    bool emptyShown() const;
    void refresh();

private:
    TeamPageState &m_state;
    HomeSectionHeader *m_header;
    ClampedText *m_empty;
    LazyRows *m_rows;
    ClampedText *m_lastRun;
};

} // namespace doduvadiv::app
