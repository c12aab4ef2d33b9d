#pragma once

#include "audio/AudioProcessList.h"

#include <QString>

struct pa_mainloop;
struct pa_context;

namespace doduvadiv {

// Which programs record (source-outputs) and play (sink-inputs), asked of the
// PulseAudio server (or PipeWire's PulseAudio service). The connection is kept
// between reads and made again after the server went away. A read blocks the
// caller for at most about a second; any failure gives an empty list.
class PulseAudioProcessList : public AudioProcessList {
public:
    PulseAudioProcessList();
    ~PulseAudioProcessList() override;
    PulseAudioProcessList(const PulseAudioProcessList &) = delete;
    PulseAudioProcessList &operator=(const PulseAudioProcessList &) = delete;

    std::vector<AudioProcess> running(Direction direction) override;

    // Whether the last read reached the server.
    bool isConnected() const { return m_connected; }

private:
    bool ensureConnected();
    void disconnect();

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_connected = false;
};

} // namespace doduvadiv
