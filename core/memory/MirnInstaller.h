#pragma once

#include "net/ProcessRunner.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace doduvadiv {

// Installs the external memory tool with npm and runs its one-time setup.
// Keeps no state.
namespace MirnInstaller {

inline constexpr double installTimeout = 300;

// The npm program: the usual install places, then the newest-named nvm
// version folder (names compared as text, so v9 comes before v20), then
// Debian's /usr/bin/npm.
std::optional<QString> npm();

// Nothing on success, else the message to show. Success does not depend on
// the tool's setup step. npm and the tool run through `runner`.
QCoro::Task<std::optional<QString>> install(ProcessRunner runner);

} // namespace MirnInstaller

} // namespace doduvadiv
