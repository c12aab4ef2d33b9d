#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// Reading the process's launch arguments; pure functions of the list given.
namespace LaunchArguments {

// Whether any element is exactly `name`.
bool has(const QStringList &arguments, const QString &name);
// The element after the first one that is exactly `after`; none when `after`
// is absent or is the last element.
std::optional<QString> value(const QStringList &arguments, const QString &after);
// The element after each one that is exactly `after`, in order.
QStringList values(const QStringList &arguments, const QString &after);

} // namespace LaunchArguments
} // namespace doduvadiv
