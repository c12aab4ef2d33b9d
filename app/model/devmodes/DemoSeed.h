#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

class AppModelCalendar;
class AppSettings;
class AskChat;
class Briefings;
class DailyReviewRun;
class MeetingList;
class PeopleNotes;
class PrepPractice;
class TeamGlossary;
class TeamGuides;
class TeamInbox;
class TeamState;
class WorkspaceData;
class WorkspaceItems;

// Puts demo mode's made-up records into the model's lists and stores, in the
// order open screens should see them change. Synchronous, main thread; no
// server or language model is asked.
class DemoSeed {
public:
    struct Neighbours {
        Workspace workspace;
        // Moves meetings into spaces (and saves them).
        WorkspaceItems *items;
        DailyReviewRun *reviews;
        AppModelCalendar *calendar;
        Briefings *briefings;
        PrepPractice *practice;
        AskChat *chat;
        // Rebuilds the task reminders.
        std::function<void()> scheduleReminders;
        TeamState *teams;
        TeamInbox *inbox;
        TeamGlossary *glossary;
        TeamGuides *guides;
        PeopleNotes *people;
        std::optional<QString> scene;
    };

    static inline const QString activeTeamKey = QStringLiteral("activeTeam");
    // The guide scene opens its guide this long after the team is in place.
    static constexpr std::chrono::milliseconds guideDelay{1500};

    explicit DemoSeed(Neighbours neighbours) : m_n(std::move(neighbours)) {}

    // The profile, daily review, calendar and the first meeting's preparation;
    // then, only in a workspace without meetings, meetings, spaces, chats and tasks.
    // The demo's settings, written before anything reads them.
    static void writePresets(const std::optional<QString> &scene);
    void seed() const;
    // The signed-in team: workspace, members, inbox, glossary, guides, org
    // chart and the next meetings. Nothing for the "welcome" scene.
    void seedTeam() const;

private:
    void seedPreparation(const QDateTime &now) const;
    void seedWorkspace() const;

    Neighbours m_n;
};

} // namespace doduvadiv
