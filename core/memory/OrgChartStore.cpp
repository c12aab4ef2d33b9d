/*
 * Loads and saves one chart as a JSON file, with a single decoding test shared by both directions.
 * Saving reads the old file first, so the outcome of that test reaches JSON::beforeSave ahead of
 * the write.
 */
#include "memory/OrgChartStore.h"

#include "base/EventLog.h"
#include "base/JSON.h"

#include <QFileInfo>

namespace doduvadiv {

namespace {
std::optional<OrgChart> decodeChart(const JSON::FileRead &read) {
    if (read.status != JSON::ReadStatus::Ok || !read.document.isObject())
        return std::nullopt;
    try {
        return OrgChart::fromJson(read.document.object());
    } catch (const Error &) {
        return std::nullopt;
    }
}

void log(const QString &text) { EventLog::writeShared(text); }
} // namespace

std::optional<OrgChart> OrgChartStore::load() const {
    return decodeChart(JSON::readFile(path));
}

bool OrgChartStore::save(const OrgChart &chart) const {
    const QString name = QFileInfo(path).fileName();
    const JSON::FileRead before = JSON::readFile(path);
    // A missing file does not count as unreadable, so a first save passes false; a file whose root
    // is an array passes true.
    const bool unreadable = before.status != JSON::ReadStatus::Missing && !decodeChart(before);
    if (!JSON::beforeSave(path, unreadable))
        return false;
    if (const auto problem = JSON::writeFile(path, QJsonDocument(chart.toJson()), JSON::Format::Pretty)) {
        log(QStringLiteral("error: couldn't save %1: %2").arg(name, *problem));
        return false;
    }
    return true;
}

} // namespace doduvadiv
