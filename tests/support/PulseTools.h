#pragma once

#include "PulseAudioProcessList.h"
#include "base/Async.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QStandardPaths>

#include <initializer_list>

namespace doduvadiv::test {

// Whether the sound server answers (the tests run under scripts/with-services).
inline bool pulseReachable() {
    PulseAudioProcessList list;
    doduvadiv::waitFor(list.running(AudioProcessList::Direction::Input));
    return list.isConnected();
}

// Why the sound tests cannot run here: one of `tools` is not installed, or
// the sound server does not answer. Null when they can run.
inline const char *audioMissing(std::initializer_list<const char *> tools) {
    for (const char *tool : tools)
        if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty())
            return "an audio tool is not installed (scripts/install-deps installs them)";
    if (!pulseReachable())
        return "PulseAudio is not reachable: run the tests under scripts/with-services";
    return nullptr;
}

// Plays a sound file into one of the server's sinks, to its end.
inline bool playInto(const QString &file, const QString &sink) {
    QProcess p;
    p.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, file});
    return p.waitForFinished(60000) && p.exitCode() == 0;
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

// Skips a test that needs the sound server and these tools where they are
// missing; under scripts/with-services, which promised them, it fails.
#define DODUVADIV_REQUIRE_AUDIO(...)                                                                               \
    do {                                                                                                             \
        if (const char *why = doduvadiv::test::audioMissing({__VA_ARGS__}))                                          \
            DODUVADIV_SKIP_UNLESS_PROMISED("pulse", why);                                                            \
    } while (false)
