#pragma once

#include "model/team/OrgChartRows.h"

#include "team/Teams.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class ClampedText;
class SpringAnimation;
class Initials;
class LazyRows;
class TeamLink;

// One member of the chart: avatar, name with the team badge, title and
// department (and, in search results, the manager), reports and "Open" for
// a person the memory knows.
class OrgLine : public QWidget {
    Q_OBJECT
public:
    explicit OrgLine(QWidget *parent = nullptr);
    void setMember(const OrgChart::Member &member, bool onTeam, qsizetype reports,
                   const std::optional<QString> &manager, const std::optional<QString> &personID);
    QString nameText() const;
    QString subtitleText() const;
    QString reportsText() const; // empty while not shown
    bool badgeShown() const;
    QPushButton *openButton() const;
    const std::optional<QString> &personID() const { return m_person; }

Q_SIGNALS:
    void openRequested(const QString &personID);

private:
    Initials *m_avatar;
    ClampedText *m_name;
    QWidget *m_badge;
    ClampedText *m_subtitle;
    QLabel *m_reports;
    TeamLink *m_open;
    std::optional<QString> m_person;
};

// The chevron that opens a node; transparent and disabled for a leaf, still
// taking its place so lines stay aligned.
class OrgDisclosure : public QAbstractButton {
    Q_OBJECT
public:
    explicit OrgDisclosure(QWidget *parent = nullptr);
    // A state from the list: shown as it is, unless the chevron is already
    // turning to it.
    void setState(bool leaf, bool expanded);
    // Stops a turn: the widget now shows another member.
    void settle();
    // The user's toggle: the chevron turns to the new state.
    void turnTo(bool expanded);
    bool expanded() const { return m_expanded; }
    double angle() const { return m_angle; }
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_expanded = false;
    double m_angle = 0;
    double m_turnFrom = 0;
    SpringAnimation *m_turn;
};

// One node of the tree: its chevron and line, indented 22 points per level.
class OrgNode : public QWidget {
    Q_OBJECT
public:
    explicit OrgNode(QWidget *parent = nullptr);
    OrgDisclosure *disclosure() const { return m_disclosure; }
    OrgLine *line() const { return m_line; }
    void setDepth(int depth);
    int row = -1;
    QString id; // the member bound last, so a widget given to another member shows its state at once

private:
    OrgDisclosure *m_disclosure;
    OrgLine *m_line;
};

// The imported org chart as a tree to open level by level, with a search
// over names, titles, departments and teams; without a chart, the team's
// members. The active team's members carry a badge; a known person opens in
// People. The chart is indexed once per chart. Only reads. 620 × 560,
// window-modal; Escape is Done. Main thread.
class OrgChartSheet : public QDialog {
    Q_OBJECT
public:
    OrgChartSheet(AppModel &model, std::vector<Teams::Member> members, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QPushButton *doneButton() const { return m_done; }
    LazyRows *rows() const { return m_rows; }
    OrgTreeRows *tree() const { return m_tree; }
    OrgSearchFilter *found() const { return m_found; }
    // Texts shown without a chart: the note, then "name|role" per member row.
    bool noteShown() const;
    QStringList memberRows() const;
    // The live line widgets of the chart, top first.
    QList<OrgLine *> lines() const;
    // Opens a known person in People and closes the sheet.
    void openPerson(const QString &personID);

    static constexpr int sheetWidth = 620;
    static constexpr int sheetHeight = 560;

private:
    void followChart();
    void followSearch();
    void refillMembers();
    void bindLine(OrgLine *line, qsizetype member, qsizetype reports, bool withManager);

    QPointer<AppModel> m_model;
    std::vector<Teams::Member> m_members;
    QSet<QString> m_onTeam;
    std::shared_ptr<const IndexedOrgChart> m_chart;
    std::unique_ptr<TeamSheetRules::PersonLookup> m_people;
    QLineEdit *m_search;
    QPushButton *m_done;
    QStackedWidget *m_stack;
    LazyRows *m_rows;
    OrgTreeRows *m_tree;
    OrgMemberRows *m_all;
    OrgSearchFilter *m_found;
    QWidget *m_fallback;
    ClampedText *m_note;
    QVBoxLayout *m_memberRows;
    QStringList m_memberTexts;
    int m_lineHeight = 40;
};

} // namespace doduvadiv::app
