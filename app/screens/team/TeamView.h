#pragma once

#include "widgets/ScreenTable.h"
#include "model/team/TeamPageRules.h"

#include "team/Discussion.h"
#include "team/Teams.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QDialog;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace doduvadiv {
class AppModel;
class MainNavigation;
class TeamPageState;
} // namespace doduvadiv

namespace doduvadiv::app {

class AutomationsSection;
class ClampedText;
class FacePile;
class GlossarySection;
class MeetingsTogetherSection;
class NeedsYouSection;
class OrgSection;
class PeopleSection;
class SharedNotesSection;
class TeamBadge;

// The Team section: for the signed-in user's active team, a header (badge,
// name, pulse line, faces, the managers' actions) and two columns of
// sections, left what needs the user, shared notes and meetings with
// teammates, right people, org chart, team glossary and automations. Signed
// out, or with no team, a panel leads to Team settings. Built afresh each
// time the section shows; it loads the team's shared recaps and rules itself
// and reads everything else from the model. A pushed shared recap covers the
// page. Main thread.
class TeamView : public QWidget {
    Q_OBJECT
public:
    enum class Face { SignedOut, NoTeam, Page };
    using NotesFilter = TeamPageRules::NotesFilter;
    // The shared recap page, the invite sheet and the guides come from `screens`.
    TeamView(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent = nullptr);
    ~TeamView() override;

    Face face() const;
    // The open team when it is the active one; else none.
    std::optional<Teams::Workspace> team() const;
    TeamPageState *state() const { return m_state.get(); }

    const QStringList &path() const { return m_path; }
    void setPath(const QStringList &path);
    // The page on top of the team page while a recap is pushed.
    QWidget *pushedPage() const { return m_pushed; }

    QString titleText() const;
    QString pulseText() const;
    TeamBadge *badge() const { return m_badge; }
    FacePile *facePile() const { return m_faces; }
    QPushButton *analyticsButton() const { return m_analytics; }
    QPushButton *inviteButton() const { return m_invite; }
    // The empty-state panel's button (signed out or no team).
    QPushButton *settingsButton() const { return m_panelButton; }
    QScrollArea *scrollArea() const { return m_scroll; }

    NeedsYouSection *needsYou() const { return m_needsYou; }
    SharedNotesSection *sharedNotes() const { return m_sharedNotes; }
    MeetingsTogetherSection *meetingsTogether() const { return m_meetings; }
    PeopleSection *peopleSection() const { return m_people; }
    OrgSection *orgSection() const { return m_org; }
    GlossarySection *glossarySection() const { return m_glossary; }
    QWidget *guidesSection() const { return m_guides; }
    AutomationsSection *automationsSection() const { return m_automations; }

    // The team's shared recaps and rules, after the active workspace is open
    // and its glossary and guides are loaded; in demo mode nothing is asked.
    QCoro::Task<void> load();
    // Marks an assigned item done on the server, then reloads the inbox.
    void finish(const Discussion::Assigned &item);
    // "settingsTab" = "team", then Settings.
    void openSettings();
    // "glossaryFilter" = "Team", then Glossary.
    void openGlossary();
    void showInvite();
    QDialog *inviteSheet() const { return m_sheet; }
    // The org chart with the team's members; the team's analytics.
    void showOrgChart();
    void showAnalytics();
    QDialog *orgChartSheet() const { return m_orgSheet; }
    QDialog *analyticsSheet() const { return m_analyticsSheet; }

    static inline const QString glossaryFilterKey = QStringLiteral("glossaryFilter");
    // In the demo scenes "analytics" and "invite", that sheet opens this long
    // after the page's header first shows.
    static constexpr std::chrono::milliseconds demoSheetDelay{1500};

Q_SIGNALS:
    void pathChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPage();
    QWidget *buildPanel();
    void updateFace();
    void updateHeader();
    void followSignIn();
    void followActiveTeam();
    void followOpenRequest();
    void showPushed();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    const ScreenTable &m_screens;
    std::shared_ptr<TeamPageState> m_state;
    QStackedWidget *m_faces_stack;
    QWidget *m_panel;
    ClampedText *m_panelTitle;
    ClampedText *m_panelText;
    QPushButton *m_panelButton;
    QScrollArea *m_scroll;
    TeamBadge *m_badge;
    ClampedText *m_title;
    ClampedText *m_pulse;
    FacePile *m_faces;
    QPushButton *m_analytics;
    QPushButton *m_invite;
    NeedsYouSection *m_needsYou;
    SharedNotesSection *m_sharedNotes;
    MeetingsTogetherSection *m_meetings;
    PeopleSection *m_people;
    OrgSection *m_org;
    GlossarySection *m_glossary;
    QWidget *m_guides;
    AutomationsSection *m_automations;
    QStringList m_path;
    QPointer<QWidget> m_pushed;
    QPointer<QDialog> m_sheet;
    QPointer<QDialog> m_orgSheet;
    QPointer<QDialog> m_analyticsSheet;
    // The active team the last load was for (none: no team); unset before the first.
    std::optional<std::optional<QString>> m_loadedFor;
    bool m_signedIn = false;
    bool m_headerShown = false;
    // The team's name beside its faces and buttons, or above them when the page is narrow.
    QBoxLayout *m_header = nullptr;
    QWidget *m_headerColumn = nullptr;
};

} // namespace doduvadiv::app
