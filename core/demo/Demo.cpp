/*
 * Answers both demo questions by searching the argument list the caller passes in, and keeps no
 * state.
 */
#include "demo/Demo.h"

#include "base/LaunchArguments.h"

namespace doduvadiv::Demo {

bool isOn(const QStringList &arguments) { return LaunchArguments::has(arguments, QStringLiteral("--demo")); }

std::optional<QString> scene(const QStringList &arguments) {
    return LaunchArguments::value(arguments, QStringLiteral("--demo-scene"));
}

} // namespace doduvadiv::Demo
