#pragma once

#include "base/Error.h"

namespace doduvadiv {

// A failure of the transfer itself (no connection, idle time-out, cancelled,
// an address the network layer cannot use). It is never an APIError: no
// server answered with a status.
class TransferError : public Error {
public:
    enum class Code { BadURL, TimedOut, Cancelled, CannotConnect, ConnectionLost, Other };

    TransferError(Code code, QString description) : Error(std::move(description)), m_code(code) {}
    Code code() const { return m_code; }

    static TransferError badURL() { return {Code::BadURL, QStringLiteral("unsupported URL")}; }
    static TransferError timedOut() { return {Code::TimedOut, QStringLiteral("The request timed out.")}; }
    static TransferError cancelled() { return {Code::Cancelled, QStringLiteral("cancelled")}; }

private:
    Code m_code;
};

} // namespace doduvadiv
