#include "host/recording/recovered_audio_check.h"

#include "host/recording/audio_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <stdexcept>

namespace tavoni {

namespace {

constexpr std::uint64_t kEndMargin = 150;
constexpr int kReadsPerPosition = 32;

struct Demuxer
{
    AVFormatContext *context = nullptr;
    ~Demuxer() { avformat_close_input(&context); }
};

struct Decoder
{
    AVCodecContext *context = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    ~Decoder()
    {
        avcodec_free_context(&context);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
};

/// Reads the file packet by packet: every packet of a capture is one frame of 1,024 samples, so a position is a
/// packet count and reaching it needs no seek (raw ADTS has no index to seek by).
class PacketReader
{
public:
    PacketReader(Demuxer &demuxer, Decoder &decoder, int stream)
        : m_demuxer(demuxer)
        , m_decoder(decoder)
        , m_stream(stream)
    {
    }

    /// Index of the next packet of the audio stream.
    std::uint64_t position() const { return m_position; }

    /// Reads the next packet of the audio stream into the decoder's packet; false at the end of the file.
    bool next()
    {
        for (;;) {
            const int result = av_read_frame(m_demuxer.context, m_decoder.packet);
            if (result == AVERROR_EOF)
                return false;
            checkAudioAv(result, "회수 음성 디코딩 실패");
            if (m_decoder.packet->stream_index == m_stream) {
                ++m_position;
                return true;
            }
            av_packet_unref(m_decoder.packet);
        }
    }

    /// Skips packets until the next one is `frame`; false when the file ends first.
    bool skipTo(std::uint64_t frame)
    {
        while (m_position < frame) {
            if (!next())
                return false;
            av_packet_unref(m_decoder.packet);
        }
        return true;
    }

    /// Decodes from here until one packet yields audio, at most 32 reads.
    bool decodesHere()
    {
        avcodec_flush_buffers(m_decoder.context);
        for (int read = 0; read < kReadsPerPosition; ++read) {
            if (!next())
                return false;
            const int sent = avcodec_send_packet(m_decoder.context, m_decoder.packet);
            av_packet_unref(m_decoder.packet);
            checkAudioAv(sent, "회수 음성 디코딩 실패");
            for (;;) {
                const int received = avcodec_receive_frame(m_decoder.context, m_decoder.frame);
                if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                    break;
                checkAudioAv(received, "회수 음성 디코딩 실패");
                const bool audio = m_decoder.frame->nb_samples > 0;
                av_frame_unref(m_decoder.frame);
                if (audio)
                    return true;
            }
        }
        return false;
    }

private:
    Demuxer &m_demuxer;
    Decoder &m_decoder;
    int m_stream;
    std::uint64_t m_position = 0;
};

} // namespace

void verifyRecoveredAudio(const std::filesystem::path &path, std::uint64_t durationMs)
{
    // Read as what it must be, from the local file only: a salvaged file is never probed as anything else.
    Demuxer demuxer;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&demuxer.context, path.c_str(), av_find_input_format("aac"), &options);
    av_dict_free(&options);
    checkAudioAv(opened, "회수 음성 열기 실패");

    // The first audio stream; its rate and channels are only known once frames are decoded.
    int stream = -1;
    for (unsigned i = 0; i < demuxer.context->nb_streams && stream < 0; ++i) {
        if (demuxer.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = int(i);
    }
    if (stream < 0)
        checkAudioAv(AVERROR_STREAM_NOT_FOUND, "회수 음성 형식 실패");
    const AVCodec *codec = avcodec_find_decoder(demuxer.context->streams[stream]->codecpar->codec_id);
    if (!codec)
        checkAudioAv(AVERROR_DECODER_NOT_FOUND, "회수 음성 디코더 연결 실패");
    Decoder decoder;
    decoder.context = avcodec_alloc_context3(codec);
    if (!decoder.context || !decoder.packet || !decoder.frame)
        checkAudioAv(AVERROR(ENOMEM), "회수 음성 형식 실패");
    checkAudioAv(avcodec_parameters_to_context(decoder.context, demuxer.context->streams[stream]->codecpar),
        "회수 음성 형식 실패");
    checkAudioAv(avcodec_open2(decoder.context, codec, nullptr), "회수 음성 디코더 연결 실패");

    const auto unreadable = [] { throw std::runtime_error("회수한 음성의 처음과 끝을 읽지 못했습니다."); };
    PacketReader reader(demuxer, decoder, stream);
    if (!reader.decodesHere())
        unreadable();
    // The frame that holds the end position; one the start check already decoded needs no second look.
    const std::uint64_t endMs = durationMs > kEndMargin ? durationMs - kEndMargin : 0;
    const std::uint64_t endFrame = endMs * 44'100 / 1000 / 1024;
    if (endFrame >= reader.position() && (!reader.skipTo(endFrame) || !reader.decodesHere()))
        unreadable();
}

} // namespace tavoni
