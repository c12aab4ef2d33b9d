#pragma once

#include "base/Error.h"
#include "base/JSON.h"

#include <QJsonDocument>
#include <QString>
#include <optional>

// Reading and writing the small one-file stores of the quiz and learning
// features ("quiz.json", "study-guide.json", "recipes.json"…): a file that is
// there but does not decode reads as nothing and is kept aside before the
// next save writes over it; a failed save is logged. Blocks on the caller's thread.
namespace doduvadiv::StoreFile {

// Whether the file is, byte for byte, one this process last wrote or read
// whole (same inode, size and change time): such a file decodes, and a
// save need not read it again first. Saves after every answer rely on it.
bool knownReadable(const QString &path);
// Remembers the file as it is now as readable, or forgets it.
void markReadable(const QString &path, bool readable);

// `decode` turns the file's document into the store's value and throws
// DecodeError when it does not fit. Absent for a missing or unreadable file;
// `unreadable` (when given) says which of the two it was.
template <typename Decode>
auto read(const QString &path, Decode decode, bool *unreadable = nullptr)
    -> std::optional<decltype(decode(QJsonDocument()))> {
    const JSON::FileRead file = JSON::readFile(path);
    if (unreadable)
        *unreadable = file.status == JSON::ReadStatus::Unreadable;
    if (file.status != JSON::ReadStatus::Ok)
        return std::nullopt;
    try {
        auto value = decode(file.document);
        markReadable(path, true);
        return value;
    } catch (const DecodeError &) {
        markReadable(path, false);
        if (unreadable)
            *unreadable = true;
        return std::nullopt;
    }
}

// Whether the file is there and does not decode.
template <typename Decode> bool isUnreadable(const QString &path, Decode decode) {
    if (knownReadable(path))
        return false;
    bool unreadable = false;
    read(path, decode, &unreadable);
    return unreadable;
}

// Writes the document atomically after keeping an unreadable file aside.
// False, with "error: couldn't save <name>: <reason>" in the event log, when
// nothing was written; the reason also goes to `failure` when given.
bool write(const QString &path, bool unreadable, const QJsonDocument &document, JSON::Format format,
           QString *failure = nullptr);
bool write(const QString &path, bool unreadable, const QByteArray &bytes, QString *failure = nullptr);
// Removes the file (a store with nothing to keep has no file), keeping an
// unreadable one aside instead. A missing file is fine.
bool remove(const QString &path, bool unreadable);

} // namespace doduvadiv::StoreFile
