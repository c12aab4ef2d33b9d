/*
 * Holds the rules of a task: its status, its due day, its place in the list, its creation from a
 * meeting's extracted tasks and its JSON form. Status is spread over done, doneAt and stage, which
 * setStatus changes together and status() reads back as one value. Tasks from merge start open and
 * without a stage, and ordered sorts a copy by comesBefore.
 */
#include "records/WorkItem.h"

#include "base/Clock.h"
#include "base/JSON.h"
#include "records/MeetingRecord.h"
#include "records/RecordJSON.h"
#include "base/Text.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace doduvadiv {

namespace {
// Both arrays are indexed by the value of Status, so their order must follow the enum. These
// strings are also written to JSON, so changing one makes stored tasks unreadable under that
// stage.
const std::array<const char *, 4> kWorkStatuses{"todo", "inProgress", "inReview", "done"};
const std::array<const char *, 4> kLabels{"To do", "In progress", "In review", "Done"};

int stageRank(const WorkItem &w) {
    if (w.stage == WorkItem::Status::InProgress)
        return 0;
    if (w.stage == WorkItem::Status::InReview)
        return 1;
    return 2;
}
} // namespace

QString WorkItem::rawValue(Priority priority) {
    return priority == Priority::High ? QStringLiteral("high") : QStringLiteral("normal");
}

// Matches the exact stored spelling; merge, by contrast, ignores case in extracted priorities.
std::optional<WorkItem::Priority> WorkItem::priorityFrom(const QString &raw) {
    if (raw == QLatin1String("high"))
        return Priority::High;
    if (raw == QLatin1String("normal"))
        return Priority::Normal;
    return std::nullopt;
}

QString WorkItem::rawValue(Status status) { return QString::fromLatin1(kWorkStatuses[size_t(status)]); }

std::optional<WorkItem::Status> WorkItem::statusFrom(const QString &raw) {
    for (size_t i = 0; i < kWorkStatuses.size(); ++i)
        if (raw == QLatin1String(kWorkStatuses[i]))
            return Status(i);
    return std::nullopt;
}

QString WorkItem::label(Status status) { return QString::fromLatin1(kLabels[size_t(status)]); }

// `done` outranks stage, so a finished task with no stage or an older one still reports Done.
WorkItem::Status WorkItem::status() const {
    if (done)
        return Status::Done;
    return stage.value_or(Status::Todo);
}

void WorkItem::setStatus(Status s) {
    stage = s;
    // Reads the old `done`, which is why that field is assigned last. Setting Done a second time
    // keeps the first completion time, and leaving Done clears it.
    if (s == Status::Done && !done)
        doneAt = Clock::shared()->now();
    if (s != Status::Done)
        doneAt.reset();
    done = s == Status::Done;
}

std::optional<QDateTime> WorkItem::dueDate(const DueDate::Calendar &calendar) const {
    // Hands over createdAt with the words as written, not the current time.
    return DueDate::parse(due, createdAt, calendar);
}

bool WorkItem::isOverdue(const QDateTime &now, const DueDate::Calendar &calendar) const {
    if (done)
        return false;
    auto day = dueDate(calendar);
    // Compares with the start of today, so a task due today is not overdue yet. A task without a
    // usable due date never is.
    return day && *day < calendar.startOfDay(now);
}

// Each test decides only if the two tasks differ in it, and equal tasks compare false both ways,
// as sorting requires.
bool WorkItem::comesBefore(const WorkItem &a, const WorkItem &b) {
    if (a.done != b.done)
        return !a.done;
    // Finished tasks go by completion time, latest first, with createdAt standing in for a missing
    // one; priority and stage no longer matter for them.
    if (a.done)
        return a.doneAt.value_or(a.createdAt) > b.doneAt.value_or(b.createdAt);
    if (a.priority != b.priority)
        return a.priority == Priority::High;
    if (stageRank(a) != stageRank(b))
        return stageRank(a) < stageRank(b);
    if (a.due.has_value() != b.due.has_value())
        return a.due.has_value();
    return a.createdAt > b.createdAt;
}

std::vector<WorkItem> WorkItem::ordered(const std::vector<WorkItem> &items) {
    std::vector<WorkItem> out = items;
    std::stable_sort(out.begin(), out.end(), &WorkItem::comesBefore);
    return out;
}

std::vector<WorkItem> WorkItem::merge(const std::vector<ExtractedTask> &extracted, const MeetingRecord &meeting,
                                      const std::vector<WorkItem> &items) {
    // Only titles from this same meeting block a new task; one typed by hand or taken from another
    // meeting may share its title.
    QSet<QString> known;
    for (const WorkItem &w : items)
        if (w.meetingID && *w.meetingID == meeting.id)
            known.insert(Text::normalizedKey(w.title));
    std::vector<WorkItem> out = items;
    for (const ExtractedTask &e : extracted) {
        const QString title = Text::trimmed(e.task);
        if (title.isEmpty() || known.contains(Text::normalizedKey(title)))
            continue;
        // Blank words become no due value at all, since comesBefore puts tasks with a due value
        // ahead of those without.
        std::optional<QString> due;
        if (e.due) {
            const QString d = Text::trimmedBlanks(*e.due);
            if (!d.isEmpty())
                due = d;
        }
        // "High" in any case counts; every other value, or none, gives Normal.
        const Priority priority = e.priority && e.priority->toLower() == QLatin1String("high") ? Priority::High : Priority::Normal;
        // The task is dated to the meeting's end, or its start if no end is set, and not to the
        // moment of merging. That date also goes into dueDate and the newest-first order.
        out.emplace_back(JSON::newUUID(), title, e.why.value_or(QString()), due, priority, meeting.id,
                         meeting.displayTitle(), meeting.spaceID, meeting.endedAt.value_or(meeting.startedAt), false,
                         std::nullopt);
    }
    return out;
}

WorkItem WorkItem::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("WorkItem"));
    WorkItem w;
    w.id = RecordJSON::uuid(r, QStringLiteral("id"));
    w.title = r.string(QStringLiteral("title"));
    w.context = r.string(QStringLiteral("context"));
    w.due = r.optionalString(QStringLiteral("due"));
    w.priority = RecordJSON::enumeration<Priority>(r, QStringLiteral("priority"), &WorkItem::priorityFrom,
                                                   QStringLiteral("priority"));
    w.meetingID = RecordJSON::optionalUUID(r, QStringLiteral("meetingID"));
    w.meetingTitle = r.optionalString(QStringLiteral("meetingTitle"));
    w.spaceID = RecordJSON::optionalUUID(r, QStringLiteral("spaceID"));
    w.createdAt = r.date(QStringLiteral("createdAt"));
    // The status fields are restored one by one and not through setStatus, which would replace the
    // stored completion time with the current one.
    w.done = r.boolean(QStringLiteral("done"));
    w.doneAt = r.optionalDate(QStringLiteral("doneAt"));
    w.stage = RecordJSON::optionalEnumeration<Status>(r, QStringLiteral("stage"), &WorkItem::statusFrom,
                                                      QStringLiteral("stage"));
    return w;
}

QJsonObject WorkItem::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("context"), context},
                  {QStringLiteral("priority"), rawValue(priority)},
                  {QStringLiteral("createdAt"), JSON::formatDate(createdAt)},
                  {QStringLiteral("done"), done}};
    JSON::insertOptional(o, QStringLiteral("due"), due);
    JSON::insertOptional(o, QStringLiteral("meetingID"), meetingID);
    JSON::insertOptional(o, QStringLiteral("meetingTitle"), meetingTitle);
    JSON::insertOptional(o, QStringLiteral("spaceID"), spaceID);
    JSON::insertOptional(o, QStringLiteral("doneAt"), doneAt);
    if (stage)
        o.insert(QStringLiteral("stage"), rawValue(*stage));
    return o;
}

} // namespace doduvadiv
