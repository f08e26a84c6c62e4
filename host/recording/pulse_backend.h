#pragma once

#include "host/recording/audio_backend.h"
#include "host/recording/capture_input.h"

namespace tavoni {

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
