#pragma once

#include "records/RememberCue.h"
#include "records/WorkItem.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// The tagged blocks an Ask reply may end with, which the user never sees as
// text: facts to remember and a rewrite of the task the chat is about. Both
// cutters also run on every streamed piece, so a tag still arriving is
// hidden too. Pure text work, any thread.
namespace RememberBlock {

extern const QString instruction;

struct Split {
    QString visible;
    QStringList facts; // at most 5
};
Split split(const QString &reply);

// The facts whose text (without end periods) the known text does not hold yet.
QStringList newFacts(const QStringList &facts, const QString &known);

} // namespace RememberBlock

struct TaskUpdate {
    std::optional<QString> title;
    std::optional<QString> details;
    std::optional<QString> due;

    static QString instruction(const WorkItem &task);
    // The reply without its task block (or a trailing start of one).
    static QString strip(const QString &reply);
    // The update the reply's block asks for; absent without a usable block.
    static std::optional<TaskUpdate> parse(const QString &reply);

    WorkItem applied(const WorkItem &task) const;
    bool operator==(const TaskUpdate &) const = default;
};

} // namespace doduvadiv
