#pragma once

#include "base/Error.h"

#include <QString>

namespace doduvadiv {

// Failure of an HTTP back end; description() is the text the user sees.
class APIError : public Error {
public:
    enum class Kind { HTTP, Refused, NoKey, Empty };

    // status 0: no response status (the request could not be made, or the
    // service reported an error inside a stream).
    static APIError http(int status, const QString &body);
    static APIError refused(const QString &reason);
    static APIError noKey();
    static APIError empty();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    // The response body (http) or the refusal reason (refused).
    const QString &body() const { return m_body; }

    // True when the failure points at a wrong model name rather than the key.
    bool isModelProblem() const;
    // A server's error body as a short sentence.
    static QString readable(const QString &body);

private:
    APIError(Kind kind, int status, QString body, QString description)
        : Error(std::move(description)), m_kind(kind), m_status(status), m_body(std::move(body)) {}
    Kind m_kind;
    int m_status;
    QString m_body;
};

} // namespace doduvadiv
