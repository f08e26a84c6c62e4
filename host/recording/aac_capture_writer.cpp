/*
 * Turns 16-bit samples into an AAC file by gathering them into fixed-size float frames, encoding
 * each through libav and appending every resulting packet, with its ADTS header, to a memory
 * buffer that is written out in large pieces. A capture runs from open through repeated
 * writeSamples and checkpoint calls to finalize, or to abandon when it is given up. The encoder
 * and the file are released separately, so a null encoder with a file still open means encoding is
 * over while bytes may still have to be written.
 */
#include "host/recording/aac_capture_writer.h"

#include "host/recording/adts_frames.h"
#include "host/recording/audio_error.h"

#include "host/recording/libav.h"

#include <cerrno>
#include <unistd.h>

namespace tavoni {

namespace {

// writeAdtsHeader stores this rate and the mono layout as fixed bits, so they must change
// together.
constexpr int kSampleRate = 44'100;
constexpr std::int64_t kBitRate = 128'000;
constexpr int kFrameSamples = 1024;
// Maps -32,768 to exactly -1.0 and 32,767 to just below 1.0.
constexpr float kFromPcm16 = 1.0f / 32'768.0f;
/// Encoded bytes collected before they are handed to the kernel between checkpoints.
constexpr std::size_t kWriteThreshold = 64 * 1024;

} // namespace

AacCaptureWriter::AacCaptureWriter(std::string encoder)
    : m_encoderName(std::move(encoder))
{
}

AacCaptureWriter::~AacCaptureWriter()
{
    abandon();
}

void AacCaptureWriter::open(const std::filesystem::path &path)
{
    abandon();
    m_samplesWritten = 0;
    m_samplesEncoded = 0;
    m_waitingCount = 0;
    m_encoded.clear();
    try {
        setUpEncoder();
    } catch (...) {
        // Set-up can throw halfway, so whatever was already allocated is freed here.
        releaseEncoder();
        throw;
    }
    m_file = createExclusiveFile(path);
    if (!m_file) {
        // Saved first, because releasing the encoder may overwrite errno.
        const int err = errno;
        releaseEncoder();
        throwAudioErrno(err, "녹음 원본 생성 실패");
    }
    m_path = path;
}

void AacCaptureWriter::setUpEncoder()
{
    const AVCodec *codec = libav().avcodec_find_encoder_by_name(m_encoderName.c_str());
    if (!codec)
        checkAudioAv(AVERROR_ENCODER_NOT_FOUND, "AAC 압축기 생성 실패");
    m_encoder = libav().avcodec_alloc_context3(codec);
    if (!m_encoder)
        checkAudioAv(AVERROR(ENOMEM), "AAC 출력 형식 생성 실패");
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_encoder->sample_rate = kSampleRate;
    m_encoder->bit_rate = kBitRate;
    m_encoder->time_base = AVRational { 1, kSampleRate };
    m_encoder->profile = FF_PROFILE_AAC_LOW;
    libav().av_channel_layout_default(&m_encoder->ch_layout, 1);
    checkAudioAv(libav().avcodec_open2(m_encoder, codec, nullptr), "AAC 형식 실패");
    // m_waiting and the full frames passed to the encoder have exactly this length, so an encoder
    // wanting another size is refused.
    if (m_encoder->frame_size != kFrameSamples)
        checkAudioAv(AVERROR(EINVAL), "AAC 형식 실패");

    m_frame = libav().av_frame_alloc();
    if (!m_frame)
        checkAudioAv(AVERROR(ENOMEM), "PCM 형식 생성 실패");
    m_frame->format = AV_SAMPLE_FMT_FLTP;
    m_frame->sample_rate = kSampleRate;
    m_frame->nb_samples = kFrameSamples;
    checkAudioAv(libav().av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout), "PCM 형식 실패");
    checkAudioAv(libav().av_frame_get_buffer(m_frame, 0), "PCM 형식 실패");

    m_packet = libav().av_packet_alloc();
    if (!m_packet)
        checkAudioAv(AVERROR(ENOMEM), "AAC 기록 시작 실패");
}

void AacCaptureWriter::writeSamples(std::span<const std::int16_t> samples)
{
    if (samples.empty())
        return;
    if (!m_encoder)
        checkAudioAv(AVERROR(EINVAL), "녹음 저장 실패");
    // Counted before anything can fail, so the running total always covers every sample handed over.
    m_samplesWritten += samples.size();
    // With nothing waiting, a chunk of 2,500 samples encodes two frames and leaves 452 for the
    // next call.
    for (const std::int16_t sample : samples) {
        m_waiting[std::size_t(m_waitingCount++)] = float(sample) * kFromPcm16;
        if (m_waitingCount == kFrameSamples)
            encodeFrame(kFrameSamples, "녹음 저장 실패");
    }
    if (m_encoded.size() >= kWriteThreshold)
        writeOut("녹음 저장 실패");
}

void AacCaptureWriter::encodeFrame(int samples, const char *failureText)
{
    // The encoder may still hold a reference to the previous frame's buffer; get a writable one.
    checkAudioAv(libav().av_frame_make_writable(m_frame), failureText);
    std::copy_n(m_waiting.begin(), samples, reinterpret_cast<float *>(m_frame->data[0]));
    m_frame->nb_samples = samples;
    // Timestamps count samples in the 1/44,100 time base: 0, 1024, 2048 and so on.
    m_frame->pts = m_samplesEncoded;
    m_samplesEncoded += samples;
    // Emptied before the send, so samples whose send failed are not encoded again by a later call.
    m_waitingCount = 0;
    checkAudioAv(libav().avcodec_send_frame(m_encoder, m_frame), failureText);
    receivePackets(failureText);
}

void AacCaptureWriter::receivePackets(const char *failureText)
{
    for (;;) {
        const int result = libav().avcodec_receive_packet(m_encoder, m_packet);
        // One frame in need not give one packet out: EAGAIN means the encoder wants more input,
        // EOF that it is fully drained.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        checkAudioAv(result, failureText);
        const std::size_t at = m_encoded.size();
        m_encoded.resize(at + kAdtsHeaderSize + std::size_t(m_packet->size));
        const bool fits = writeAdtsHeader(m_encoded.data() + at, std::size_t(m_packet->size));
        if (fits)
            std::copy_n(m_packet->data, m_packet->size, m_encoded.data() + at + kAdtsHeaderSize);
        libav().av_packet_unref(m_packet);
        if (!fits) {
            // Takes back the space reserved for the oversized frame, so the buffer ends at the
            // last complete one.
            m_encoded.resize(at);
            checkAudioAv(AVERROR(EINVAL), failureText);
        }
    }
}

void AacCaptureWriter::writeOut(const char *failureText)
{
    if (m_encoded.empty() || !m_file)
        return;
    std::size_t written = 0;
    const bool complete = writeAll(m_file.get(), m_encoded.data(), m_encoded.size(), &written);
    const int err = errno;
    // What reached the file is never handed over again: a retry or the abandon continues right after it.
    m_encoded.erase(m_encoded.begin(), m_encoded.begin() + std::ptrdiff_t(written));
    if (!complete)
        throwAudioErrno(err, failureText);
}

void AacCaptureWriter::checkpoint()
{
    writeOut("녹음 디스크 반영 실패");
}

void AacCaptureWriter::finalize()
{
    if (m_encoder) {
        if (m_waitingCount > 0)
            encodeFrame(m_waitingCount, "녹음 마무리 실패");
        // A null frame tells the encoder that no input follows, which makes it release the packets
        // it still holds.
        checkAudioAv(libav().avcodec_send_frame(m_encoder, nullptr), "녹음 마무리 실패");
        receivePackets("녹음 마무리 실패");
        // Once drained, the encoder is gone, so a repeated call after a failed write or sync
        // resumes with the file steps.
        releaseEncoder();
    }
    writeOut("녹음 저장기 종료 실패");
    if (m_file) {
        if (::fsync(m_file.get()) != 0)
            throwAudioErrno(errno, "완성 녹음 디스크 반영 실패");
        // The file was new: its name reaches the disk with the folder.
        if (!syncFolder(m_path.parent_path()))
            throwAudioErrno(errno, "완성 녹음 디스크 반영 실패");
        if (!m_file.close())
            throwAudioErrno(errno, "완성 녹음 파일 닫기 실패");
    }
    m_path.clear();
}

void AacCaptureWriter::abandon()
{
    // Samples still waiting or inside the encoder are dropped here; only finished frames are
    // written below, and a failure of that write is ignored.
    releaseEncoder();
    if (m_file && !m_encoded.empty())
        writeAll(m_file.get(), m_encoded.data(), m_encoded.size());
    m_encoded.clear();
    m_file.reset();
    m_path.clear();
    m_waitingCount = 0;
}

void AacCaptureWriter::releaseEncoder()
{
    // Each call accepts null and nulls its pointer, so releasing twice or after a partial set-up
    // is harmless.
    libav().avcodec_free_context(&m_encoder);
    libav().av_frame_free(&m_frame);
    libav().av_packet_free(&m_packet);
}

} // namespace tavoni
