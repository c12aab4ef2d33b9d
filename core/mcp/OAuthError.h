#pragma once

#include "base/Error.h"

#include <QString>

namespace doduvadiv {

// Why a sign-in to an MCP server, or the renewal of its tokens, failed;
// description() is the text the user sees.
class OAuthError : public Error {
public:
    enum class Kind { Denied, BadResponse, NoMetadata, NoRegistration, TimedOut };

    // The server (or the user) refused; the reason is shown in brackets.
    static OAuthError denied(const QString &reason);
    // A reply we cannot use; the start of it is shown.
    static OAuthError badResponse(const QString &reply);
    static OAuthError noMetadata();
    static OAuthError noRegistration();
    static OAuthError timedOut();

    Kind kind() const { return m_kind; }
    // The reason (denied) or the reply text (badResponse); empty otherwise.
    const QString &payload() const { return m_payload; }

private:
    OAuthError(Kind kind, QString payload, QString description)
        : Error(std::move(description)), m_kind(kind), m_payload(std::move(payload)) {}
    Kind m_kind;
    QString m_payload;
};

} // namespace doduvadiv
