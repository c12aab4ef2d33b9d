#pragma once

#include "records/MeetingRecord.h"
#include "records/WorkItem.h"

#include <QLocale>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// The chat request that asks the assistant to start working on a task.
namespace TaskWork {

// `connected`: names of the sources the user connected; `available`: known
// sources that are not connected. The meeting date is written in `locale`.
QString request(const WorkItem &task, const std::optional<MeetingRecord> &meeting, const QStringList &connected,
                const QStringList &available, const QLocale &locale = QLocale::system());

} // namespace TaskWork
} // namespace doduvadiv
