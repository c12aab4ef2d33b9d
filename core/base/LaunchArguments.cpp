/*
 * Looks up launch flags and their values by exact, case-sensitive comparison, with no parsing of
 * the list.
 */
#include "base/LaunchArguments.h"

namespace doduvadiv::LaunchArguments {

bool has(const QStringList &arguments, const QString &name) { return arguments.contains(name); }

std::optional<QString> value(const QStringList &arguments, const QString &after) {
    const qsizetype at = arguments.indexOf(after);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

QStringList values(const QStringList &arguments, const QString &after) {
    QStringList found;
    // A name in last place has no value and is skipped. Values are compared as names too: [--a,
    // --a, x] gives [--a, x].
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == after)
            found.append(arguments.at(i + 1));
    return found;
}

} // namespace doduvadiv::LaunchArguments
