#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/Notifier.h"
#include "records/DueDate.h"
#include "records/WorkItem.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppSettings;
class WorkspaceData;

// One local notification per open task with a due date, at 09:00 on the
// working day before it is due (or on the due day's morning). Every call
// rebuilds the whole set: the notifier's pending "task-" requests are the
// only record. Main thread; due texts are read on the thread pool.
class TaskReminders : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace; // the tasks
        // Absent: the user's calendar, read at each rebuild.
        std::optional<DueDate::Calendar> calendar = std::nullopt;
    };

    struct Pending {
        WorkItem task;
        QDateTime at;
    };
    struct Texts {
        QString title;
        QString body;
    };
    // One reminder ready to post.
    struct Planned {
        QString id;
        Texts texts;
        QVariantMap info;
        QDateTime at;
    };

    static inline const QString prefix = QStringLiteral("task-");

    explicit TaskReminders(Neighbours neighbours, QObject *parent = nullptr);

    // Rebuilds every task reminder; returns at once.
    void scheduleReminders();

    // The open tasks with a reminder still ahead, in list order.
    static std::vector<Pending> collect(const std::vector<WorkItem> &items, const QDateTime &now,
                                        const DueDate::Calendar &calendar);
    static Texts texts(const Pending &pending, const DueDate::Calendar &calendar);
    static QString identifier(const QString &taskID);
    // Pure, any thread: `collect`, then each reminder's identifier and texts.
    static std::vector<Planned> plan(const std::vector<WorkItem> &items, const QDateTime &now,
                                     const DueDate::Calendar &calendar);

    // Tests: resolves when the newest rebuild has finished.
    bool rebuilding() const { return m_running > 0; }

Q_SIGNALS:
    void rebuilt();

private:
    QCoro::Task<void> rebuild(std::vector<WorkItem> items, QDateTime now, DueDate::Calendar calendar,
                              quint64 generation);

    Neighbours m_n;
    quint64 m_generation = 0;
    int m_running = 0;
};

} // namespace doduvadiv
