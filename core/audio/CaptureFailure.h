#pragma once

#include "base/Error.h"

namespace doduvadiv {

// Why audio capture could not start or stopped; the text is shown to the user.
class CaptureFailure : public Error {
public:
    using Error::Error;
};

} // namespace doduvadiv
