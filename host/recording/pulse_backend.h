#pragma once

#include "host/recording/audio_backend.h"
#include "host/recording/capture_input.h"

namespace tavoni {

/// Refuses system and application sound on a server of protocol `serverProtocol` when it cannot monitor single
/// playback streams (protocol 13 brought them): an AudioError "AUDIO_UNSUPPORTED".
void requireMonitorStreams(std::uint32_t serverProtocol);

/// The PulseAudio server (or a server speaking its protocol) as the recorder's sound server. Every listing and
/// every session opens its own connection, driven by the recording worker without a thread of its own.
class PulseBackend final : public AudioBackend
{
public:
    explicit PulseBackend(MonotonicClock clock = {});

    AudioInputSources listInputSources(std::int64_t ownProcessId) override;
    std::unique_ptr<AudioConnection> connect() override;

private:
    MonotonicClock m_clock;
};

} // namespace tavoni
