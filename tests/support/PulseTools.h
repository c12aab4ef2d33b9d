#pragma once

#include "PulseAudioProcessList.h"
#include "base/Async.h"

#include <QProcess>

namespace doduvadiv::test {

// Whether the sound server answers (the tests run under scripts/with-services).
inline bool pulseReachable() {
    PulseAudioProcessList list;
    doduvadiv::waitFor(list.running(AudioProcessList::Direction::Input));
    return list.isConnected();
}

// Ends a helper program: asked first, then for good.
inline void stopProcess(QProcess &p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

} // namespace doduvadiv::test
