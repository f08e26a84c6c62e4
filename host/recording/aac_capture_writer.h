#pragma once

#include "host/recording/durable_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace tavoni {

/// Encodes the recorder's mixed 16-bit mono samples into the capture: a plain sequence of ADTS frames (AAC LC,
/// 44,100 Hz, mono, 128 kbit/s) without header or index, so the file is readable up to its last complete frame at
/// any moment and a crash loses at most what was not yet checkpointed. Every failure is an AudioError.
/// Used from the recording worker only.
class AacCaptureWriter
{
public:
    /// `encoder` names the media library's AAC encoder: its own, unless a test hands one that fails.
    explicit AacCaptureWriter(std::string encoder = "aac");
    /// Abandons whatever is still open.
    ~AacCaptureWriter();
    AacCaptureWriter(const AacCaptureWriter &) = delete;
    AacCaptureWriter &operator=(const AacCaptureWriter &) = delete;

    /// Sets up the encoder, then creates the capture file (it must not exist yet; never through a link, and no
    /// FIFO or device is ever opened), so a failure leaves no empty capture behind.
    void open(const std::filesystem::path &path);

    /// Hands one chunk of samples to the encoder; an empty chunk does nothing.
    void writeSamples(std::span<const std::int16_t> samples);

    /// Hands every encoded frame to the kernel, so it survives a crash of the program (not a power cut).
    /// Does nothing when no file is open.
    void checkpoint();

    /// Encodes what the encoder still holds, writes it, forces the file to the disk and closes it. A second
    /// call does nothing. A failure leaves what is still held for `abandon`.
    void finalize();

    /// Releases everything without finishing the stream; what was already encoded is still handed to the kernel,
    /// best effort.
    void abandon();

    /// Samples handed to `writeSamples` since `open`.
    std::uint64_t samplesWritten() const { return m_samplesWritten; }

private:
    void setUpEncoder();
    void encodeFrame(int samples, const char *failureText);
    void receivePackets(const char *failureText);
    void writeOut(const char *failureText);
    void releaseEncoder();

    std::string m_encoderName;
    UniqueFd m_file;
    std::filesystem::path m_path;
    AVCodecContext *m_encoder = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    /// Samples waiting for a whole encoder frame.
    std::array<float, 1024> m_waiting {};
    int m_waitingCount = 0;
    /// Complete frames (header and payload) not yet handed to the kernel; after a short write, the rest of a
    /// frame whose start is already in the file.
    std::vector<std::uint8_t> m_encoded;
    std::uint64_t m_samplesWritten = 0;
    std::int64_t m_samplesEncoded = 0;
};

} // namespace tavoni
