#pragma once

#include "tests/fakebackend/fake_backend.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace tavoni::fakebackend {

/// How a served audio file misbehaves on the wire.
struct AudioServing
{
    /// Zero: as fast as the connection takes it. Also paces an answer without a length, unless it stalls.
    std::size_t bytesPerSecond = 0;
    /// When set, every answer announces its full length and the connection closes once the body reached this
    /// position of the file.
    std::optional<std::size_t> cutAt;
    /// False: the whole file goes out chunked, without a length, whatever range was asked (as storage may answer).
    bool announceLength = true;
    /// With no length announced: the body stops after this many bytes and the connection then hangs until the
    /// backend stops.
    std::optional<std::size_t> stallAt;
};

/// Audio files on the backend's port standing in for the signed storage links the backend hands out: "GET
/// /media/<name>" answers the whole file (200) or one range of it ("bytes=a-b", "bytes=a-", "bytes=-n": 206 with
/// "Content-Range"), always with "Accept-Ranges: bytes". A range that does not lie inside the file, or several
/// ranges, get 416. Storage links carry their signature in the link, so a request with an "Authorization" header
/// is refused with 400 and remembered: a client that sends its session there is caught.
class FakeAudioFiles
{
public:
    explicit FakeAudioFiles(FakeBackend &backend);
    ~FakeAudioFiles();
    FakeAudioFiles(const FakeAudioFiles &) = delete;
    FakeAudioFiles &operator=(const FakeAudioFiles &) = delete;

    /// Serves `bytes` under `name` (one path segment) and returns its path on the backend, "/media/<name>".
    std::string add(const std::string &name, std::string bytes, std::string contentType = "audio/mp4");
    void setServing(const std::string &name, AudioServing serving);
    /// Whether a request to an audio file carried an "Authorization" header.
    bool sawAuthorization() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

/// Writes a sine tone of `seconds` as AAC in an MP4 file with its index at the end (as a plain encoder leaves it)
/// to `path` with the ffmpeg command line; false when ffmpeg is missing or fails.
bool makeToneM4a(const std::string &path, int seconds);

/// The length of the first audio stream of the file at `path` in seconds, as its packets give it (as the app reads
/// a file it uploads), else as its container tells, with the ffprobe command line; none when the file holds no
/// audio ffprobe can read, or ffprobe is missing.
std::optional<double> measureMediaSeconds(const std::string &path);

} // namespace tavoni::fakebackend
