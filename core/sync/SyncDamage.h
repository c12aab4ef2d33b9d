#pragma once

#include "sync/HeldPaths.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace doduvadiv::SyncDamage {

// Which versions of the data folder's files the app can read back: a version
// of a file the app decodes that does not decode (a file cut short by a sync
// client or a full disk) never replaces a good one. Plain functions; any thread.

// A file the app decodes: one of the JSON files the stores keep at the
// folder's root (record lists, profile, memory…) or a meeting file directly
// in "meetings/".
bool isDecodedByApp(const QString &relativePath);
// True unless the path is a file the app decodes and these bytes do not
// decode as its kind: complete JSON, an array of objects for a record list,
// an object for a meeting, the profile or the memory.
bool decodes(const QString &relativePath, const QByteArray &bytes);

// The reason a damaged version is held: "<path> is damaged in the sync folder".
inline const QString damagedThere = QStringLiteral("is damaged in the sync folder");

// "kept out of the sync: <reason>", each line to the shared event log.
void log(const std::vector<HeldPaths::Held> &damaged);

} // namespace doduvadiv::SyncDamage
