#include "host/recording/recovered_audio_check.h"

#include "host/recording/adts_frames.h"
#include "host/recording/audio_error.h"

#include "host/recording/libav.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tavoni {

namespace {

constexpr std::uint64_t kEndMargin = 150;
constexpr int kReadsPerPosition = 32;

/// The frame that holds the position `durationMs` minus 150 ms, where the check of the end starts.
std::uint64_t endCheckFrame(std::uint64_t durationMs)
{
    const std::uint64_t endMs = durationMs > kEndMargin ? durationMs - kEndMargin : 0;
    return endMs * 44'100 / 1000 / 1024;
}

/// Reads a salvage packet by packet: every packet of a capture is one frame of 1,024 samples, so a position is a
/// packet count and reaching it needs no seek (raw ADTS has no index to seek by).
class SalvageReader
{
public:
    explicit SalvageReader(const std::filesystem::path &path)
    {
        // Read as what it must be, from the local file only: a salvaged file is never probed as anything else.
        AVDictionary *options = nullptr;
        libav().av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened
            = libav().avformat_open_input(&m_demuxer, path.c_str(), libav().av_find_input_format("aac"), &options);
        libav().av_dict_free(&options);
        checkAudioAv(opened, "회수 음성 열기 실패");

        // The first audio stream; its rate and channels are only known once frames are decoded.
        for (unsigned i = 0; i < m_demuxer->nb_streams && m_stream < 0; ++i) {
            if (m_demuxer->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                m_stream = int(i);
        }
        if (m_stream < 0)
            checkAudioAv(AVERROR_STREAM_NOT_FOUND, "회수 음성 형식 실패");
        const AVCodec *codec = libav().avcodec_find_decoder(m_demuxer->streams[m_stream]->codecpar->codec_id);
        if (!codec)
            checkAudioAv(AVERROR_DECODER_NOT_FOUND, "회수 음성 디코더 연결 실패");
        m_decoder = libav().avcodec_alloc_context3(codec);
        if (!m_decoder || !m_packet || !m_frame)
            checkAudioAv(AVERROR(ENOMEM), "회수 음성 형식 실패");
        checkAudioAv(libav().avcodec_parameters_to_context(m_decoder, m_demuxer->streams[m_stream]->codecpar),
            "회수 음성 형식 실패");
        checkAudioAv(libav().avcodec_open2(m_decoder, codec, nullptr), "회수 음성 디코더 연결 실패");
    }

    ~SalvageReader()
    {
        libav().avcodec_free_context(&m_decoder);
        libav().av_packet_free(&m_packet);
        libav().av_frame_free(&m_frame);
        libav().avformat_close_input(&m_demuxer);
    }

    SalvageReader(const SalvageReader &) = delete;
    SalvageReader &operator=(const SalvageReader &) = delete;

    /// Index of the next packet of the audio stream.
    std::uint64_t position() const { return m_position; }

    /// The packet `next` read last.
    const AVPacket &packet() const { return *m_packet; }

    /// Reads the next packet of the audio stream; false at the end of the file.
    bool next()
    {
        for (;;) {
            libav().av_packet_unref(m_packet);
            const int result = libav().av_read_frame(m_demuxer, m_packet);
            if (result == AVERROR_EOF)
                return false;
            checkAudioAv(result, "회수 음성 디코딩 실패");
            if (m_packet->stream_index == m_stream) {
                ++m_position;
                return true;
            }
        }
    }

    /// Skips packets until the next one is `frame`; false when the file ends first.
    bool skipTo(std::uint64_t frame)
    {
        while (m_position < frame) {
            if (!next())
                return false;
        }
        return true;
    }

    /// Decodes the packet read last. Its status is the decoder's: negative when it refuses the packet.
    int decode(bool *audio)
    {
        *audio = false;
        const int sent = libav().avcodec_send_packet(m_decoder, m_packet);
        if (sent < 0)
            return sent;
        for (;;) {
            const int received = libav().avcodec_receive_frame(m_decoder, m_frame);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return 0;
            if (received < 0)
                return received;
            *audio = *audio || m_frame->nb_samples > 0;
            libav().av_frame_unref(m_frame);
        }
    }

    /// Decodes from here, afresh, until one packet yields audio, at most 32 reads.
    bool decodesHere()
    {
        libav().avcodec_flush_buffers(m_decoder);
        for (int read = 0; read < kReadsPerPosition; ++read) {
            if (!next())
                return false;
            bool audio = false;
            checkAudioAv(decode(&audio), "회수 음성 디코딩 실패");
            if (audio)
                return true;
        }
        return false;
    }

    /// Decodes every packet left; the first one refused fails. True when one yielded audio.
    bool decodesToTheEnd()
    {
        bool any = false;
        while (next()) {
            bool audio = false;
            checkAudioAv(decode(&audio), "회수 음성 디코딩 실패");
            any = any || audio;
        }
        return any;
    }

    void restartDecoder() { libav().avcodec_flush_buffers(m_decoder); }

private:
    AVFormatContext *m_demuxer = nullptr;
    AVCodecContext *m_decoder = nullptr;
    AVPacket *m_packet = libav().av_packet_alloc();
    AVFrame *m_frame = libav().av_frame_alloc();
    int m_stream = -1;
    std::uint64_t m_position = 0;
};

} // namespace

void verifyRecoveredAudio(const std::filesystem::path &path, std::uint64_t durationMs)
{
    const auto unreadable = [] { throw std::runtime_error("회수한 음성의 처음과 끝을 읽지 못했습니다."); };
    SalvageReader reader(path);
    if (!reader.decodesHere())
        unreadable();
    // The end is checked from its position to the last frame; frames the start check already decoded there
    // count, and the decoder simply goes on.
    const std::uint64_t endFrame = endCheckFrame(durationMs);
    bool audio = endFrame < reader.position();
    if (!audio) {
        if (!reader.skipTo(endFrame))
            unreadable();
        reader.restartDecoder();
    }
    if (!reader.decodesToTheEnd() && !audio)
        unreadable();
}

PlayableFrames findPlayableFrames(const std::filesystem::path &path)
{
    struct Frame
    {
        std::uint64_t offset;
        std::uint64_t bytes;
        bool taken;
    };
    std::vector<Frame> frames;
    SalvageReader reader(path);
    std::uint64_t offset = 0;
    while (reader.next()) {
        // Packets are whole frames, back to back: the demuxer's positions only confirm it.
        const AVPacket &packet = reader.packet();
        if (packet.pos >= 0 && std::uint64_t(packet.pos) != offset)
            checkAudioAv(AVERROR_INVALIDDATA, "회수 음성 디코딩 실패");
        bool audio = false;
        const bool taken = reader.decode(&audio) >= 0 && audio;
        frames.push_back({ offset, std::uint64_t(packet.size), taken });
        offset += std::uint64_t(packet.size);
    }

    const auto isTaken = [](const Frame &frame) { return frame.taken; };
    const auto first = std::find_if(frames.begin(), frames.end(), isTaken);
    if (first == frames.end())
        return {};
    // Step back from the end until the last 150 ms hold only frames the decoder takes; the first one always
    // passes, so this ends with at least one frame.
    auto end = frames.end();
    for (;;) {
        const auto count = std::uint64_t(end - first);
        const auto checkFrom = first + std::ptrdiff_t(endCheckFrame(adtsDurationMs(count)));
        const auto refused = std::find_if_not(checkFrom, end, isTaken);
        if (refused == end)
            break;
        end = refused;
    }
    const Frame &last = *(end - 1);
    return { first->offset, last.offset + last.bytes - first->offset, std::uint64_t(end - first) };
}

} // namespace tavoni
