#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// Demo mode's switch and scene, read from the launch arguments. The app root
// reads them once from the process's arguments into AppServices.
namespace Demo {

// True when any argument is exactly "--demo".
bool isOn(const QStringList &arguments);
// The argument after the first "--demo-scene"; none when it is absent or last.
// Compared exactly (case-sensitive) by every reader.
std::optional<QString> scene(const QStringList &arguments);

} // namespace Demo
} // namespace doduvadiv
