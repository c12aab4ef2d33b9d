#pragma once

#include "model/home/HomeRules.h"
#include "model/kit/KeyedRows.h"
#include "model/tasks/TaskFilter.h"

#include "calendar/UpcomingMeeting.h"
#include "learning/DailyReview.h"
#include "records/AnswerReview.h"
#include "records/Deadline.h"
#include "records/MeetingRecord.h"
#include "records/TermEntry.h"

#include <QObject>
#include <QPointer>
#include <QDate>
#include <QSet>
#include <QSortFilterProxyModel>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

class AppModel;
class MainNavigation;
class TaskListModel;

// The open tasks of the selected space in display order, over the workspace's
// task list: a task that changes status enters or leaves by its own row.
class OpenTaskFilter : public TaskFilter {
    Q_OBJECT
public:
    explicit OpenTaskFilter(TaskListModel *tasks, QObject *parent = nullptr)
        : TaskFilter(tasks, TaskRules::Filter::Open, parent) {}
};

// What the home page shows, derived from the app model for the space the
// window selects: the seven-day strip, the lists of coming meetings,
// deadlines and words to learn (row models keyed by id), the open tasks, the
// latest recap, coaching review and daily review. Recomputed once per turn of
// the event loop after any input it reads changed (`updated` then fires);
// live captions and hints change none of its inputs. Main thread.
class HomeData : public QObject {
    Q_OBJECT
public:
    static constexpr int upcomingRows = 5;
    static constexpr int deadlineRows = 5;
    static constexpr int deadlineDaysAhead = 45;
    static constexpr int deadlineDaysBack = 3;
    static constexpr int taskRows = 8;
    static constexpr int wordRows = 4;
    static constexpr int toLearnLimit = 6;

    HomeData(AppModel &model, MainNavigation &nav, QObject *parent = nullptr);

    AppModel &model() const { return *m_model; }
    MainNavigation &nav() const { return *m_nav; }
    const std::optional<QString> &scope() const { return m_scope; }
    // The time of the last update: "now" for everything derived.
    const QDateTime &now() const { return m_now; }

    // Recomputes at once (the scheduled update calls it).
    void update();
    // Asks for an update on the next turn of the event loop.
    void scheduleUpdate();
    // How many updates ran (benchmarks and tests).
    int updates() const { return m_updates; }
    // Deadlines and words to learn are being worked out for the last update.
    bool deriving() const { return m_deriving.has_value(); }

    const HomeRules::WeekStrip &strip() const { return m_strip; }
    std::optional<QString> spaceName() const;
    // Every meeting of the scope is the sample (or there are none).
    bool onlySample() const { return m_onlySample; }

    KeyedRows<UpcomingMeeting> *upcoming() const { return m_upcoming; }
    // The coming meetings of every space (not only the scope).
    bool anyUpcoming() const;
    KeyedRows<Deadline::Item> *deadlines() const { return m_deadlines; }
    int deadlineCount() const { return m_deadlineCount; }
    OpenTaskFilter *openTasks() const { return m_openTasks; }
    KeyedRows<TermEntry> *words() const { return m_words; }
    int toLearnCount() const { return m_toLearnCount; }

    const std::optional<MeetingRecord> &latestRecap() const { return m_latestRecap; }
    const std::optional<std::pair<MeetingRecord, AnswerReview>> &coachingReview() const { return m_coaching; }
    const std::optional<DailyReview> &latestReview() const { return m_latestReview; }

Q_SIGNALS:
    void updated();

private:
    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    std::optional<QString> m_scope;
    QDateTime m_now;
    bool m_scheduled = false;
    int m_updates = 0;

    TaskListModel *m_taskList;
    OpenTaskFilter *m_openTasks;
    KeyedRows<UpcomingMeeting> *m_upcoming;
    KeyedRows<Deadline::Item> *m_deadlines;
    KeyedRows<TermEntry> *m_words;
    int m_deadlineCount = 0;
    int m_toLearnCount = 0;
    HomeRules::WeekStrip m_strip;
    bool m_onlySample = true;
    std::optional<MeetingRecord> m_latestRecap;
    std::optional<std::pair<MeetingRecord, AnswerReview>> m_coaching;
    std::optional<DailyReview> m_latestReview;

    // The deadlines and the term index of the scope: the costly part, worked
    // out on the pool and kept while what they are read from stays.
    struct DerivedFrom {
        quint64 meetings = 0;
        QSet<QString> hidden;
        std::optional<QString> scope;
        QDate day;
        int profile = 0;
        bool operator==(const DerivedFrom &) const = default;
    };
    struct Derived {
        std::vector<Deadline::Item> deadlines;
        std::vector<TermEntry> toLearn;
    };
    void derive(const DerivedFrom &from, std::shared_ptr<const std::vector<MeetingRecord>> meetings);
    // Puts the deadlines and words worked out for the scope in their rows.
    void showDerived(bool scopeChanged);
    std::optional<DerivedFrom> m_derivedFrom;
    Derived m_derived;
    std::optional<DerivedFrom> m_deriving;
    quint64 m_derivations = 0;
    int m_profileRevision = 0;
};

} // namespace doduvadiv
