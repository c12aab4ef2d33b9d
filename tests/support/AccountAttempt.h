#pragma once

#include "team/AccountClient.h"

#include <QString>

#include <exception>
#include <functional>

namespace doduvadiv::test {

// "ok <what the work gave>" or "error <the user's text>", with " signed-out"
// when the server ended the session: one line a table row can compare.
inline QString attempt(const std::function<QString()> &work) {
    try {
        return QStringLiteral("ok ") + work();
    } catch (const std::exception &e) {
        return QStringLiteral("error ") + AccountClient::message(e) +
               (AccountClient::isSignedOut(e) ? QStringLiteral(" signed-out") : QString());
    }
}

} // namespace doduvadiv::test
