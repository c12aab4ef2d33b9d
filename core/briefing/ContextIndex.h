#pragma once

#include "briefing/ContextBrief.h"
#include "memory/LearnedMemory.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QSet>
#include <optional>
#include <vector>

namespace doduvadiv {

// What to gather ahead of time (open tasks, recent meetings, recurring
// topics), the gathering prompts, and which gathered briefs fit a question.
// Pure functions; any thread.
namespace ContextIndex {

struct Job {
    QString id;
    ContextBrief::Kind kind = ContextBrief::Kind::Topic;
    QString title;
    QString prompt;
    std::optional<QDateTime> about;
    bool operator==(const Job &) const = default;
};

struct Topic {
    QString name;
    bool person = false;
    bool operator==(const Topic &) const = default;
};

inline constexpr qint64 freshFor = 43'200; // seconds
inline constexpr int perRun = 8;
inline constexpr int topicLimit = 5;
inline constexpr qint64 lookBack = 1'209'600; // 14 days
const QSet<QString> &statusWords();

// At most `limit` jobs: tasks first, then meetings, then topics; subjects
// with a brief younger than `freshFor` are left out.
std::vector<Job> jobs(const std::vector<WorkItem> &tasks, const std::vector<MeetingRecord> &meetings,
                      const std::vector<ContextBrief> &briefs, const UserProfile &profile,
                      const LearnedMemory &memory, const QDateTime &now, int limit);
// Up to five recurring topics, terms and people interleaved.
std::vector<Topic> topics(const LearnedMemory &memory, const UserProfile &profile, const QDateTime &now);
// A stable UUID of a topic name, the same whatever its letter case.
QString topicID(const QString &name);

QString rules(const UserProfile &profile);
QString taskPrompt(const WorkItem &task, const MeetingRecord *meeting, const UserProfile &profile);
QString meetingPrompt(const MeetingRecord &meeting, const UserProfile &profile);
QString topicPrompt(const QString &name, bool person, const UserProfile &profile);

// The briefs for one question: the pinned `ids` always, then the best
// matches up to `limit`.
std::vector<ContextBrief> pick(const QString &query, const QStringList &ids, const std::vector<ContextBrief> &briefs,
                               int limit, const QDateTime &now);
// The text block a prompt carries.
QString format(const std::vector<ContextBrief> &briefs, const QDateTime &now);
QString relevant(const QString &query, const QStringList &ids, const std::vector<ContextBrief> &briefs, int limit,
                 const QDateTime &now);

} // namespace ContextIndex
} // namespace doduvadiv
