#pragma once

#include "base/Error.h"

namespace doduvadiv {

// A failure of the transfer itself (no connection, idle time-out, cancelled,
// an address the network layer cannot use, a reply over the call's limit).
// It is never an APIError: no status of the server's is passed on.
class TransferError : public Error {
public:
    enum class Code { BadURL, TimedOut, Cancelled, CannotConnect, ConnectionLost, Other, TooLarge };

    TransferError(Code code, QString description) : Error(std::move(description)), m_code(code) {}
    Code code() const { return m_code; }

    static TransferError badURL() { return {Code::BadURL, QStringLiteral("unsupported URL")}; }
    static TransferError timedOut() { return {Code::TimedOut, QStringLiteral("The request timed out.")}; }
    static TransferError cancelled() { return {Code::Cancelled, QStringLiteral("cancelled")}; }

private:
    Code m_code;
};

} // namespace doduvadiv
