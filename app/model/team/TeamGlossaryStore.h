#pragma once

#include "team/TeamTools.h"

#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

// The cached team glossaries ("team-glossary.json"): one JSON object from
// team workspace identifier to that team's terms. Made on its file whenever
// needed; holds nothing itself. Main thread.
struct TeamGlossaryStore {
    using Map = QMap<QString, std::vector<TeamTools::Term>>;
    static inline const QString fileName = QStringLiteral("team-glossary.json");
    QString path;

    static TeamGlossaryStore in(const QString &folder);
    // Empty when the file is missing or is not such a map.
    Map load() const;
    // Writes the whole map, compact, atomically. An unreadable file is kept
    // aside first; a failure is logged, never raised.
    void save(const Map &map) const;

private:
    // Absent when the file exists but does not decode.
    std::optional<Map> read() const;
};

} // namespace doduvadiv
