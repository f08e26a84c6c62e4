#pragma once

#include "host/recording/capture_packet.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tavoni {

/// One connection to the sound server with its own main loop, which the recording worker iterates: every wait here
/// is bounded, and `dispatch` never waits.
class PulseConnection
{
public:
    /// Connects; a server that does not answer in time or refuses is an AudioError with `failureText`.
    explicit PulseConnection(const char *failureText);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    pa_context *context() const { return m_context; }

    /// Handles whatever the server sent, without waiting. Throws an AudioError when the connection is gone.
    void dispatch();
    /// Runs the loop until `done` holds or the time is up; false on time-out.
    bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    /// Waits for an operation to end (and releases it); false when it could not even start or took too long.
    bool await(pa_operation *operation);
    /// Throws the AudioError of the connection's last failure, `text` naming the step.
    [[noreturn]] void fail(const char *text) const;
    /// Throws when the connection is gone, naming `text`.
    void checkAlive(const char *text) const;

    /// The server's default source and sink names at this moment.
    struct ServerNames
    {
        std::string defaultSource;
        std::string defaultSink;
    };
    ServerNames serverNames(const char *failureText);

private:
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

/// The AudioError of a server failure: access refusals are permission failures, a missing entity or a lost
/// server make the source unavailable, anything else is an input/output failure.
[[noreturn]] void throwPulseError(int error, const char *text);

} // namespace tavoni
