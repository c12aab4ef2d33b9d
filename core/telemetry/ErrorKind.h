#pragma once

#include <QString>
#include <exception>

namespace doduvadiv {

// What telemetry may say of a failure: its kind, never its text. `type` is
// the error's class name without namespace, `domain` "doduvadiv" for our own
// errors and "std" for the rest, `code` the HTTP status, exit status or
// transfer failure it carries (0 when none).
struct ErrorKind {
    QString type;
    QString domain;
    qint64 code = 0;

    static ErrorKind of(const std::exception &error);
    bool operator==(const ErrorKind &) const = default;
};

} // namespace doduvadiv
