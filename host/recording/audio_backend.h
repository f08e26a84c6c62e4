#pragma once

#include "host/recording/capture_packet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavoni {

/// One capture stream of the sound server: 44,100 Hz, stereo, 16-bit, handed on as packets whose times are on the
/// recorder's monotonic clock. Used by one input on the recording worker only.
class CaptureStream
{
public:
    virtual ~CaptureStream() = default;

    /// Starts delivering. Whatever the stream captured before `anchorTime` is never delivered, so the first packet
    /// never lies before the start of the stretch.
    virtual void start(Ticks100ns anchorTime) = 0;
    /// Stops capturing; what was captured until now can still be read.
    virtual void stop() = 0;
    /// Drops whatever the stopped stream still holds.
    virtual void reset() = 0;
    /// Takes the next waiting packet into `packet` (everything but its generation); false when none is waiting.
    virtual bool nextPacket(CapturePacket &packet) = 0;

    /// Opened as the server's default source: a change of the default ends the recording.
    virtual bool followsDefault() const = 0;
    /// Whether the server's default source is still the one this stream records. Throws an AudioError when the
    /// server cannot be asked.
    virtual bool defaultUnchanged() = 0;
};

/// One connection to the sound server, held for one recording session: its streams live no longer than it.
class AudioConnection
{
public:
    virtual ~AudioConnection() = default;

    /// A source by its id, or the default source for an empty id.
    virtual std::unique_ptr<CaptureStream> openMicrophone(const std::string &sourceId) = 0;
    /// Everything the computer plays through its default output.
    virtual std::unique_ptr<CaptureStream> openSystemAudio() = 0;
    /// The sound of one process and its descendants, while they still play to their outputs.
    virtual std::unique_ptr<CaptureStream> openApplication(std::int64_t processId) = 0;
};

struct AudioMicrophone
{
    std::string id;
    std::string name;
};

struct AudioApplication
{
    std::int64_t processId = 0;
    std::string name;
};

/// What can be recorded right now.
struct AudioInputSources
{
    std::vector<AudioMicrophone> microphones;
    /// Processes that play sound, the recorder's own process tree left out.
    std::vector<AudioApplication> applications;
    /// The server can record what is played (system and application sound).
    bool supportsSystemAudio = false;
};

/// The sound server. Every listing and every session opens a connection of its own, so a server that was restarted
/// is simply found again.
class AudioBackend
{
public:
    virtual ~AudioBackend() = default;

    /// Lists the inputs; failures are AudioErrors.
    virtual AudioInputSources listInputSources(std::int64_t ownProcessId) = 0;
    /// Connects for one session; failures are AudioErrors.
    virtual std::unique_ptr<AudioConnection> connect() = 0;
};

} // namespace tavoni
