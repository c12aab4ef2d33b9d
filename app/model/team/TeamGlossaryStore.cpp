/*
 * Reads and writes the glossary file as one JSON object, with an array of terms under each team.
 * read tells a missing file, which is an empty map, from one that does not decode, which is no
 * map. load treats both as empty, while save needs the difference to decide how to handle the
 * existing file.
 */
#include "model/team/TeamGlossaryStore.h"

#include "base/EventLog.h"
#include "base/JSON.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace doduvadiv {

TeamGlossaryStore TeamGlossaryStore::in(const QString &folder) { return {QDir(folder).filePath(fileName)}; }

std::optional<TeamGlossaryStore::Map> TeamGlossaryStore::read() const {
    const JSON::FileRead file = JSON::readFile(path);
    if (file.status == JSON::ReadStatus::Missing)
        return Map();
    if (file.status == JSON::ReadStatus::Unreadable || !file.document.isObject())
        return std::nullopt;
    Map map;
    const QJsonObject object = file.document.object();
    try {
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // One wrong entry rejects the whole file. Skipping it would make the file look
            // readable, and the next save would drop that entry without the unreadable-file
            // handling.
            if (!it.value().isArray())
                return std::nullopt;
            std::vector<TeamTools::Term> terms;
            for (const QJsonValue &value : it.value().toArray()) {
                if (!value.isObject())
                    return std::nullopt;
                terms.push_back(TeamTools::Term::fromJson(value.toObject()));
            }
            map.insert(it.key(), std::move(terms));
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return map;
}

TeamGlossaryStore::Map TeamGlossaryStore::load() const { return read().value_or(Map()); }

void TeamGlossaryStore::save(const Map &map) const {
    // Reads the file again at each save, so the check covers its present content. If beforeSave
    // returns false, nothing is written.
    if (!JSON::beforeSave(path, !read()))
        return;
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QJsonArray terms;
        for (const TeamTools::Term &term : it.value())
            terms.append(term.toJson());
        object.insert(it.key(), terms);
    }
    if (const std::optional<QString> problem = JSON::writeFile(path, QJsonDocument(object), JSON::Format::Compact))
        EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(QFileInfo(path).fileName(), *problem));
}

} // namespace doduvadiv
