#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tavoni::testing {

/// A capture as a player sees it: every packet the demuxer found, decoded.
struct DecodedCapture
{
    std::int64_t packets = 0;
    /// Packets the decoder refused.
    std::int64_t failedPackets = 0;
    std::vector<float> samples;
};

/// Decodes the whole file with the media library's ADTS demuxer and AAC decoder. Fails the test when the file
/// cannot be opened.
DecodedCapture decodeCapture(const std::filesystem::path &path);

/// Amplitude of `frequency` Hz in `samples` at 44,100 Hz (1.0 for a full-scale sine).
double toneAmplitude(std::span<const float> samples, double frequency);

/// Runs a tool that makes a fixture and returns what it wrote to standard output; fails the test when the tool
/// is missing or fails.
QByteArray runTool(const QString &program, const QStringList &arguments);

/// Interleaved float samples from signed 16-bit little-endian bytes.
std::vector<float> floatsFromS16(const QByteArray &bytes);

/// `count` samples of a 440 Hz sine at half scale, as the mixer would hand them to the writer.
std::vector<std::int16_t> toneSamples(std::size_t count);

/// The file's bytes.
QByteArray readBytes(const std::filesystem::path &path);
void writeBytes(const std::filesystem::path &path, const QByteArray &bytes);

} // namespace tavoni::testing
