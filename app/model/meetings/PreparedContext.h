#pragma once

#include "records/ContextPack.h"

#include <QDateTime>
#include <QString>

namespace doduvadiv {

// A context pack prepared before the meeting (by the minute work).
struct PreparedContext {
    QString eventID;
    QString title;
    ContextPack pack;
    QDateTime builtAt;
};

} // namespace doduvadiv
