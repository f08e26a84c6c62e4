/*
 * Makes fixtures for the recording tests and measures what comes out of them. A capture is decoded
 * by libav independently of the code under test, and the samples can then be checked for the
 * strength of a tone. Other helpers generate a tone, run an outside tool and move whole files to
 * and from byte arrays. Problems are reported as test failures, but the helpers still return to
 * their caller, which goes on with an empty or partial result.
 */
#include "tests/host/recording/capture_test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <cmath>

namespace tavoni::testing {

DecodedCapture decodeCapture(const std::filesystem::path &path)
{
    DecodedCapture decoded;
    AVFormatContext *format = nullptr;
    // The ADTS demuxer is named outright, so damaged bytes at the start cannot make libav guess
    // another format.
    if (avformat_open_input(&format, path.c_str(), av_find_input_format("aac"), nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return decoded;
    }
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[0]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // Takes every frame that is ready. Only the first plane is copied, which is the whole sound of
    // a mono capture, since this decoder puts out planar floats.
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            const auto *data = reinterpret_cast<const float *>(frame->data[0]);
            decoded.samples.insert(decoded.samples.end(), data, data + frame->nb_samples);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        ++decoded.packets;
        if (avcodec_send_packet(decoder, packet) < 0)
            ++decoded.failedPackets;
        av_packet_unref(packet);
        // Emptying the decoder after each packet keeps it ready for input, so a failed send means
        // a refused packet and not a full queue.
        drain();
    }
    // A null packet tells the decoder that the input has ended, and it then hands out the frames
    // it still holds.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return decoded;
}

double toneAmplitude(std::span<const float> samples, double frequency)
{
    // Goertzel: the strength of one frequency without a whole spectrum.
    if (samples.empty())
        return 0.0;
    const double w = 2.0 * M_PI * frequency / 44'100.0;
    const double coefficient = 2.0 * std::cos(w);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (const float sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power
        = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // A sine of amplitude A over N samples gives a magnitude of A * N / 2, which this undoes:
    // 11,025 over 44,100 samples is 0.5. Rounding can leave the power just below zero, hence the
    // max before the root.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(samples.size());
}

QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " is missing (scripts/setup installs it)";
        return {};
    }
    // A tool that reads standard input sees its end at once instead of waiting for more.
    process.closeWriteChannel();
    process.waitForFinished(60'000);
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return output;
}

std::vector<float> floatsFromS16(const QByteArray &bytes)
{
    // An odd last byte makes no sample and is dropped.
    std::vector<float> samples(std::size_t(bytes.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = std::uint8_t(bytes[qsizetype(2 * i)]);
        const auto high = std::uint8_t(bytes[qsizetype(2 * i + 1)]);
        // The bytes 0x00 0xC0 form 0xC000, which is -16,384 as a signed value and becomes -0.5.
        samples[i] = float(std::int16_t(std::uint16_t(low | (high << 8)))) / 32'768.0f;
    }
    return samples;
}

std::vector<std::int16_t> toneSamples(std::size_t count)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = std::int16_t(std::lround(16'384.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44'100.0)));
    return samples;
}

QByteArray readBytes(const std::filesystem::path &path)
{
    QFile file(QString::fromStdString(path.string()));
    // A file that cannot be opened reads as empty, so the result alone does not tell the two
    // apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const std::filesystem::path &path, const QByteArray &bytes)
{
    QFile file(QString::fromStdString(path.string()));
    // A failed assertion leaves only this function; the calling test runs on, marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    file.write(bytes);
}

} // namespace tavoni::testing
