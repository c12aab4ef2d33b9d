/*
 * Loads and saves one workspace's learned memory as a JSON file. Reading and the check before a
 * save share one decoder, so both judge by the same test whether a file is readable.
 */
#include "memory/MemoryStore.h"

#include "base/EventLog.h"
#include "base/JSON.h"

#include <QFileInfo>

namespace doduvadiv {

namespace {

std::optional<LearnedMemory> decodeMemory(const JSON::FileRead &read) {
    if (read.status != JSON::ReadStatus::Ok || !read.document.isObject())
        return std::nullopt;
    try {
        return LearnedMemory::fromJson(read.document.object());
    } catch (const Error &) {
        return std::nullopt;
    }
}

} // namespace


LearnedMemory MemoryStore::load() const { return read().value_or(LearnedMemory()); }

std::optional<LearnedMemory> MemoryStore::read() const { return decodeMemory(JSON::readFile(path)); }

bool MemoryStore::save(const LearnedMemory &memory) const {
    const QString name = QFileInfo(path).fileName();
    const JSON::FileRead current = JSON::readFile(path);
    // A missing file is the normal first save, not an unreadable one. When beforeSave answers
    // false, the save stops here and the file on disk is not written.
    const bool unreadable = current.status != JSON::ReadStatus::Missing && !decodeMemory(current);
    if (!JSON::beforeSave(path, unreadable))
        return false;
    if (const std::optional<QString> failure =
            JSON::writeFile(path, QJsonDocument(memory.toJson()), JSON::Format::Compact)) {
        EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(name, *failure));
        return false;
    }
    return true;
}

} // namespace doduvadiv
