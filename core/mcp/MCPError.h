#pragma once

#include "base/Error.h"

namespace doduvadiv {

// A failure of the MCP client (transport, protocol, sign-in, time-out);
// description() is the text the user sees.
class MCPError : public Error {
public:
    using Error::Error;
};

} // namespace doduvadiv
