/*
 * Reduces an exception to a class name, a domain and a number, using its run-time type and never
 * its message.
 */
#include "telemetry/ErrorKind.h"

#include "base/Error.h"
#include "net/APIError.h"
#include "net/LLMError.h"
#include "net/TransferError.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace doduvadiv {

ErrorKind ErrorKind::of(const std::exception &error) {
    ErrorKind kind;
    const char *mangled = typeid(error).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free; if demangling fails, the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    QString name = QString::fromLatin1(status == 0 && readable ? readable.get() : mangled);
    // Template arguments aside, the last name.
    if (const qsizetype angle = name.indexOf(QLatin1Char('<')); angle > 0)
        name.truncate(angle);
    // With the template arguments cut first, a::Box<b::C> gives Box; otherwise the search would
    // stop at the colons before C.
    if (const qsizetype colons = name.lastIndexOf(QLatin1String("::")); colons >= 0)
        name = name.mid(colons + 2);
    kind.type = name;
    kind.domain = dynamic_cast<const Error *>(&error) ? QStringLiteral("doduvadiv") : QStringLiteral("std");
    // Errors of other types keep code 0, so a transfer code of 0 is stored as 1.
    if (const auto *api = dynamic_cast<const APIError *>(&error))
        kind.code = api->status();
    else if (const auto *tool = dynamic_cast<const LLMError *>(&error))
        kind.code = tool->status();
    else if (const auto *transfer = dynamic_cast<const TransferError *>(&error))
        kind.code = int(transfer->code()) + 1; // 0 stays "none"
    return kind;
}

} // namespace doduvadiv
