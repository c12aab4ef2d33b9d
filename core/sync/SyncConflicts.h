#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace doduvadiv::SyncConflicts {

// The copies file-sync clients leave in the sync folder when two computers
// changed one file while apart, and which of them a pass takes in. Plain
// functions; any thread.

// The plain name a client's conflict copy stands beside, when `name` is one
// and that name is among its folder's `siblings`:
//   Syncthing  "<stem>.sync-conflict-<YYYYMMDD>-<HHMMSS>-<device>.<ext>" (older: no device)
//   Dropbox    "<stem> (<who>'s conflicted copy <date>).<ext>", maybe with " (n)" inside
//   Nextcloud  "<stem> (conflicted copy <date> <time>).<ext>"
std::optional<QString> copyOf(const QString &name, const QSet<QString> &siblings);

// The stem and extension of a name ("tasks.json": "tasks", "json"); a
// leading "." starts no extension. `joinName` puts them back.
std::pair<QString, QString> splitName(const QString &name);
QString joinName(const QString &stem, const QString &extension);

// Whether a conflict copy of this file is merged into it: a file the app
// decodes that is a record list (a JSON array at the folder's root) or a
// meeting. Other files' copies stay where the client put them.
bool mergesCopiesOf(const QString &relativePath, const QByteArray &fileBytes);

// The file and its copy by the conflict rules: the later one is the winner
// (the file on equal dates), record lists are merged by id.
QByteArray merge(const QByteArray &file, const QByteArray &copy, bool copyIsLater);

} // namespace doduvadiv::SyncConflicts
