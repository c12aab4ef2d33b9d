#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace doduvadiv {

// Reads a file of the data folder only when it is a plain file: a FIFO, a
// device or a link to one (a hostile or broken folder) is refused without
// blocking, and so is a file larger than the caller's cap. Any thread.
struct RegularFileRead {
    enum class Status { Ok, Missing, Unreadable };
    Status status = Status::Missing;
    QByteArray bytes;
    QString error; // why it was unreadable
    bool cut = false; // readRegularFileStart: more followed what was read
};

RegularFileRead readRegularFile(const QString &path, std::optional<qint64> maxBytes = std::nullopt);
// The first `maxBytes` bytes of a plain file of any size, for a file whose
// beginning is all that is used (a sniff, a text kept in part).
RegularFileRead readRegularFileStart(const QString &path, qint64 maxBytes);

// The cap of JSON::readFile: far above any list, chat or profile the app
// writes. A larger file is unreadable, and kept aside before a save.
inline constexpr qint64 maxJSONFileBytes = 16 * 1024 * 1024;

} // namespace doduvadiv
