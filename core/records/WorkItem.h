#pragma once

#include "records/DueDate.h"
#include "records/ExtractedTask.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;

// A task: typed in by hand or taken from a meeting's recap ("tasks.json").
struct WorkItem {
    enum class Priority { High, Normal };
    enum class Status { Todo, InProgress, InReview, Done };

    QString id; // UUID
    QString title;
    QString context;
    std::optional<QString> due; // the words given, never a date value
    Priority priority = Priority::Normal;
    std::optional<QString> meetingID;
    std::optional<QString> meetingTitle;
    std::optional<QString> spaceID;
    QDateTime createdAt;
    bool done = false;
    std::optional<QDateTime> doneAt;
    std::optional<Status> stage;

    WorkItem() = default;
    WorkItem(QString id, QString title, QString context, std::optional<QString> due, Priority priority,
             std::optional<QString> meetingID, std::optional<QString> meetingTitle, std::optional<QString> spaceID,
             QDateTime createdAt, bool done, std::optional<QDateTime> doneAt)
        : id(std::move(id)), title(std::move(title)), context(std::move(context)), due(std::move(due)), priority(priority),
          meetingID(std::move(meetingID)), meetingTitle(std::move(meetingTitle)), spaceID(std::move(spaceID)),
          createdAt(std::move(createdAt)), done(done), doneAt(std::move(doneAt)) {}

    static QString rawValue(Priority priority);
    static std::optional<Priority> priorityFrom(const QString &raw);
    static QString rawValue(Status status);
    static std::optional<Status> statusFrom(const QString &raw);
    static QString label(Status status);

    Status status() const;
    // Keeps done, doneAt and stage in step; doneAt is taken from the shared clock.
    void setStatus(Status status);

    std::optional<QDateTime> dueDate(const DueDate::Calendar &calendar = DueDate::Calendar::current()) const;
    bool isOverdue(const QDateTime &now, const DueDate::Calendar &calendar = DueDate::Calendar::current()) const;

    // Display order: open before done, then priority, stage, due presence, newest.
    static std::vector<WorkItem> ordered(const std::vector<WorkItem> &items);
    // The order `ordered` sorts by (stable: equal tasks keep their order).
    static bool comesBefore(const WorkItem &a, const WorkItem &b);

    // `items` followed by the meeting's new tasks, skipping titles that
    // meeting already gave.
    static std::vector<WorkItem> merge(const std::vector<ExtractedTask> &extracted, const MeetingRecord &meeting,
                                       const std::vector<WorkItem> &items);

    // Strict; throws DecodeError.
    static WorkItem fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const WorkItem &) const = default;
};

} // namespace doduvadiv
