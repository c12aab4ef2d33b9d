#pragma once

#include <QString>
#include <exception>
#include <string>

namespace doduvadiv {

// Base of every typed failure: description() is the exact text a user sees.
class Error : public std::exception {
public:
    explicit Error(QString description) : m_description(std::move(description)), m_utf8(m_description.toStdString()) {}
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_description;
    std::string m_utf8;
};

// The text to show for any exception: an Error's description, else what().
inline QString describe(const std::exception &e) {
    if (const auto *error = dynamic_cast<const Error *>(&e))
        return error->description();
    return QString::fromUtf8(e.what());
}

// A record or file that does not have the shape we expect.
class DecodeError : public Error {
public:
    using Error::Error;
};

class TimeoutError : public Error {
public:
    TimeoutError() : Error(QStringLiteral("The operation timed out")) {}
    using Error::Error;
};

class CancelledError : public Error {
public:
    CancelledError() : Error(QStringLiteral("Cancelled")) {}
};

} // namespace doduvadiv
