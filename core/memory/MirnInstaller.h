#pragma once

#include "base/EventLog.h"
#include "net/ProcessRunner.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace doduvadiv {

// Installs the external memory tool with npm and runs its one-time setup.
// Keeps no state.
namespace MirnInstaller {

inline constexpr double installTimeout = 300;
// How long npm may take to say where it installs global packages.
inline constexpr double prefixTimeout = 30;

// The npm program: the usual install places, then the newest-named nvm
// version folder (names compared as text, so v9 comes before v20), then every
// folder of the PATH (Debian's /usr/bin/npm among them) and, once it has been
// read, of the login shell's PATH. Never waits.
std::optional<QString> npm();
// The same, waiting for the login shell's PATH when it is needed.
QCoro::Task<std::optional<QString>> locateNpm();

// Whether npm can write global packages under `prefix` (its lib/node_modules
// and bin folders, or the nearest folders above them that exist).
bool prefixWritable(const QString &prefix);

// Nothing on success, else the message to show. Success does not depend on
// the tool's setup step; its failure is written to `log`. When npm's global
// prefix is not writable (a system npm run by a user), npm installs under
// ~/.local instead. npm and the tool run through `runner`.
QCoro::Task<std::optional<QString>> install(ProcessRunner runner, std::shared_ptr<EventLog> log);

} // namespace MirnInstaller

} // namespace doduvadiv
