#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace doduvadiv::test {

// Makes a FIFO (owner-only) at `path`: what a hostile or broken data folder
// may hold in a file's place.
bool makeFifo(const QString &path);

// Runs `work` on a thread of its own and says whether it returned within ten
// seconds. Work stuck opening one of `fifos` for reading (the fault the caller
// looks for) is let go before this returns, so such a test fails, not hangs.
bool returnsDespiteFifos(const std::function<void()> &work, const QStringList &fifos);

} // namespace doduvadiv::test
