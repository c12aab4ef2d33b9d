#pragma once

#include "memory/OrgChart.h"

#include <QString>
#include <optional>

namespace doduvadiv {

// Reads and writes "org.json" of a workspace. Holds no state: every call goes
// to the file, on the caller's thread.
struct OrgChartStore {
    QString path;

    explicit OrgChartStore(QString path) : path(std::move(path)) {}

    // The stored chart; absent when the file is missing or does not decode.
    std::optional<OrgChart> load() const;
    // Writes atomically, pretty-printed with sorted keys. A file that is there
    // but does not decode is kept aside first, never overwritten. False (and an
    // event-log line) when nothing was written.
    bool save(const OrgChart &chart) const;
};

} // namespace doduvadiv
