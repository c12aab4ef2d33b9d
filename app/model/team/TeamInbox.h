#pragma once

#include "model/workspace/Workspace.h"
#include "model/kit/KeyedRows.h"
#include "model/kit/LastReply.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/Notifier.h"
#include "team/Discussion.h"
#include "team/TeamActivity.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AccountSession;
class AppSettings;
class TeamGlossary;
class TeamGuides;
class RecipeActions;
class TeamInsightsState;
class TeamState;

// The active team's notices and the action items assigned to the user, the
// local notifications for new notices, and the team update timer: every
// 120 s (first at once) the inbox is loaded and, through it, the team
// glossary (at most every 600 s), the guides and the weekly meeting counts.
// Main thread.
class TeamInbox : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        const AccountSession *account;
        TeamState *teams;
        TeamGlossary *glossary;
        TeamGuides *guides;
        RecipeActions *recipes;
        TeamInsightsState *insights; // notifyPrefs
        std::chrono::milliseconds interval{120'000};
    };

    // The glossary is refreshed from the inbox at most this often (seconds, on the clock).
    static constexpr double glossaryInterval = 600;
    static constexpr qsizetype summaryLines = 3;

    explicit TeamInbox(Neighbours neighbours, QObject *parent = nullptr);

    const std::optional<Discussion::Inbox> &inbox() const { return m_inbox; }
    const std::vector<Discussion::Assigned> &assigned() const { return m_assigned; }
    // The inbox's notices and the assigned items as list models.
    KeyedRows<Discussion::Notice> *noticeRows() const { return m_noticeRows; }
    KeyedRows<Discussion::Assigned> *assignedRows() const { return m_assignedRows; }

    // Starts the repeating update (not in demo mode) and runs it once at once.
    void startTeamUpdates();
    void stopTeamUpdates();
    QTimer *teamTimer() const { return m_timer; }

    QCoro::Task<void> loadInbox();
    void announce(const std::vector<Discussion::Notice> &unread);
    void readNotices(const QString &shareId);
    // None marks every notice of the active team read.
    void markNoticesRead(const std::optional<QStringList> &ids);
    void setNoticeEmails(bool on);
    // Signed out: the inbox and the assigned items go.
    void clear();

    static QString headline(const Discussion::Notice &notice);

    // The shared recap the Team page should show next (a tapped notice); none once shown.
    const std::optional<QString> &openSharedRecap() const { return m_openSharedRecap; }
    void setOpenSharedRecap(std::optional<QString> shareID);

Q_SIGNALS:
    void inboxChanged();
    void assignedChanged();
    void openSharedRecapChanged();

public:
    // What the loads set; the demo sets them straight.
    void setInbox(std::optional<Discussion::Inbox> inbox);
    void setAssigned(std::vector<Discussion::Assigned> assigned);

private:

    Neighbours m_n;
    std::optional<Discussion::Inbox> m_inbox;
    std::vector<Discussion::Assigned> m_assigned;
    KeyedRows<Discussion::Notice> *m_noticeRows;
    KeyedRows<Discussion::Assigned> *m_assignedRows;
    std::optional<QString> m_openSharedRecap;
    QPointer<QTimer> m_timer;
    quint64 m_loads = 0;
    // What the last load applied, while nothing else changed the inbox or the items since.
    LastReply m_noticesReply;
    LastReply m_assignedReply;
};

} // namespace doduvadiv
