#pragma once

#include <QString>

namespace doduvadiv {

// A keyring read on the main thread runs on a thread of its own and is
// waited for a few seconds. One that does not answer in time reads as absent
// with this error, and later main-thread reads fail with it at once until
// that read has returned (and for a while after, should it fail).
inline const QString keyringNotAnswering = QStringLiteral("The system keyring (Secret Service) is not answering");

} // namespace doduvadiv
