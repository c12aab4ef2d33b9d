#pragma once

#include "base/Error.h"

#include <QString>

namespace doduvadiv {

// Failures of the command-line back ends and of the process runner. The texts
// name the coding-assistant tool whichever program failed.
class LLMError : public Error {
public:
    enum class Kind { NotFound, Failed, TimedOut };

    static LLMError notFound(const QString &path);
    // The same with a text of its own (one that says where the tool was looked for).
    static LLMError notFound(const QString &path, QString description);
    static LLMError failed(int status, const QString &output);
    static LLMError timedOut();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    // The executable's path (notFound) or the child's text (failed).
    const QString &payload() const { return m_payload; }

private:
    LLMError(Kind kind, int status, QString payload, QString description)
        : Error(std::move(description)), m_kind(kind), m_status(status), m_payload(std::move(payload)) {}
    Kind m_kind;
    int m_status;
    QString m_payload;
};

} // namespace doduvadiv
