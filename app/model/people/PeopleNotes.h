#pragma once

#include "model/workspace/Workspace.h"
#include "model/meetings/TranscriptCleanup.h"
#include "model/agent/AgentSetup.h"
#include "model/kit/Retiring.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "memory/OrgChart.h"
#include "memory/Person.h"
#include "memory/PersonNote.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppModelCalendar;
class MeetingList;
class ProviderSettings;
class Runners;
class WorkspaceData;
class WorkspaceMemory;

// The people the user meets and what the system knows about them: the
// people built from meetings and tasks (cached per revision), the imported
// org chart, and the short note a look-up gathers per person. Main thread;
// org-chart files are read and parsed on the thread pool.
class PeopleNotes : public QObject, public TranscriptCleanup::KnownNames, public Retiring {
    Q_OBJECT

public:
    using AgentBackend = AgentSetup::Backend;
    struct Neighbours {
        Workspace workspace; // the tasks and the profile   // the person notes ("people.json")
        const AppModelCalendar *calendar;
        // Whether a meeting is under way: look-ups stop while one is.
        std::function<bool()> meetingIsLive;
        // The agent's back end and its tool set as prepared at the last meeting start.
        const AgentSetup *agent; // the workspace's data folder
    };

    // The look-up agent.
    static constexpr AgentRun::Budget lookupBudget{.steps = 4, .total = 25, .summary = 4, .tools = 12};
    static constexpr int aheadLimit = 5;
    static constexpr int noteCharacters = 2000;

    explicit PeopleNotes(Neighbours neighbours, QObject *parent = nullptr);

    // Built from every meeting, task and the profile; rebuilt only after one
    // of them changed (call invalidate()).
    const std::vector<Person> &people() const;
    // people(), then the org chart's members not met yet (PeopleRules::withChart).
    const std::vector<Person> &everyone() const;
    void invalidate() { m_peopleValid = m_everyoneValid = false; }

    std::optional<PersonNote> note(const Person &person) const;
    // The people's names, then the org chart's members'.
    QStringList knownNames() const override;
    const QSet<QString> &lookingUp() const { return m_lookingUp; }
    const QHash<QString, QString> &lookupPreview() const { return m_lookupPreview; }

    void lookUp(const Person &person);
    QCoro::Task<bool> lookUpNow(Person person);
    QCoro::Task<void> lookUpPeopleAhead();
    // Asks, in a fresh Ask chat, what the user should know about the person.
    void askAbout(const Person &person);
    static QString askQuestion(const Person &person);

    // The person the people screen is asked to show; the screen clears it
    // once it has. Setting the value it holds tells no one.
    const std::optional<QString> &personFocus() const { return m_personFocus; }
    void setPersonFocus(std::optional<QString> id);

    // The org chart.
    static constexpr qint64 orgChartMaxBytes = 20 * 1024 * 1024;
    const std::optional<OrgChart> &orgChart() const { return m_orgChart; }
    void loadOrgChart();
    // Puts a chart in place in memory only (the demo's).
    void showOrgChart(std::optional<OrgChart> chart);
    // Reads and parses a "json" or "csv" file (off the main thread), keeps
    // and saves it; absent when the file is not an org chart.
    QCoro::Task<std::optional<OrgChart>> importOrgChart(QString path, std::optional<QString> named = std::nullopt);
    // With no chart yet: the newest chat attachment that is one.
    QCoro::Task<void> importOrgChartFromAttachments();

Q_SIGNALS:
    void orgChartChanged();
    void personFocusChanged();
    void lookingUpChanged();
    void lookupPreviewChanged();
    // The question goes to a fresh Ask chat: the current one is filed first.
    void askWanted(const QString &question);

private:
    void endLookUp(const QString &id);
    void setOrgChart(std::optional<OrgChart> chart);
    QString orgChartPath() const;

    Neighbours m_n;
    mutable std::vector<Person> m_people;
    mutable bool m_peopleValid = false;
    mutable std::vector<Person> m_everyone;
    mutable bool m_everyoneValid = false;
    std::optional<OrgChart> m_orgChart;
    std::optional<QString> m_personFocus;
    QSet<QString> m_lookingUp;
    QHash<QString, QString> m_lookupPreview;
};

} // namespace doduvadiv
