#pragma once

#include "base/Error.h"

namespace doduvadiv {

// A failure of the MCP client; description() is the text the user sees and
// the text a server's check stores as its status detail.
class MCPError : public Error {
public:
    enum class Kind { StartFailed, ProtocolError, NeedsSignIn, TimedOut };

    // "Couldn't start: <detail>"
    static MCPError startFailed(const QString &detail) {
        return MCPError(Kind::StartFailed, QStringLiteral("Couldn't start: ") + detail, detail);
    }
    static MCPError protocolError(const QString &message) { return MCPError(Kind::ProtocolError, message, message); }
    static MCPError needsSignIn() { return MCPError(Kind::NeedsSignIn, QStringLiteral("Needs sign-in"), {}); }
    static MCPError timedOut() {
        return MCPError(Kind::TimedOut, QStringLiteral("The server didn't answer in time"), {});
    }

    Kind kind() const { return m_kind; }
    // The start detail or the protocol message; empty for the other kinds.
    const QString &detail() const { return m_detail; }

private:
    MCPError(Kind kind, const QString &description, const QString &detail)
        : Error(description), m_kind(kind), m_detail(detail) {}
    Kind m_kind;
    QString m_detail;
};

} // namespace doduvadiv
