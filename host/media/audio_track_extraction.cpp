/*
 * Turns the first audio track of an MPEG-4 video into a mono AAC file, streaming packet by packet
 * so that memory use does not grow with the video's length. extractAudioTrack checks the paths,
 * opens the video and its decoder, and lends both to an Extraction, which owns the output side.
 * There the data goes from decoder to resampler, sample queue, encoder and muxer, and reaches the
 * disk through OutputFile's callbacks. At the end each stage is drained in that same order, since
 * each may still hold samples for the next. Failures travel as exceptions, and one raised after
 * the output was created removes it.
 */
#include "host/media/audio_track_extraction.h"

#include "host/recording/audio_error.h"
#include "host/recording/durable_file.h"

#include "host/recording/libav.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni {

namespace {

namespace fs = std::filesystem;

// The resampler's target, the encoder's rate and the output clock all use this value, so one
// timestamp tick is one output sample.
constexpr int kOutputRate = 44100;
constexpr int kOutputBitRate = 128000;
constexpr int kIoBufferBytes = 64 * 1024;

const char *const kPathRefused = "음성 추출 입력·출력 경로가 올바르지 않습니다.";
const char *const kCancelled = "앱 종료로 음성 추출이 취소되었습니다.";

[[noreturn]] void refusePaths()
{
    throw AudioError(AudioErrorCode::IoError, kPathRefused);
}

// For failures that come without a usable libav code, such as a null pointer: a non-negative value
// is replaced by AVERROR_UNKNOWN so that it still counts as an error. The second throw keeps the
// noreturn promise for the compiler.
[[noreturn]] void failStep(int averror, const char *text)
{
    checkAudioAv(averror < 0 ? averror : AVERROR_UNKNOWN, text);
    throw AudioError(AudioErrorCode::IoError, text); // not reached
}

// Callers count on this returning for zero and positive results, since some of these are sample
// counts, and throwing for negative ones.
void check(int result, const char *text)
{
    checkAudioAv(result, text);
}

/// Whether a failed look-up only says that nothing is there; anything else (no permission, an I/O error) is
/// reported as it is rather than as a bad path.
bool meansMissing(const std::error_code &error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory
        || error == std::errc::filename_too_long || error == std::errc::too_many_symbolic_link_levels;
}

// A missing path is not an error here: the status returned for it makes fs::exists false. Without
// followLinks a symbolic link is looked at itself, not its target.
fs::file_status statusOf(const fs::path &path, bool followLinks)
{
    std::error_code error;
    const fs::file_status status = followLinks ? fs::status(path, error) : fs::symlink_status(path, error);
    if (error && !meansMissing(error))
        throw fs::filesystem_error("음성 추출 경로 확인 실패", path, error);
    return status;
}

/// Both paths absolute, the output a new ".m4a" in the very folder of the video or in its ".extract" folder (where
/// the app keeps what it extracts for an upload), so the service can neither overwrite nor write elsewhere.
void checkPaths(const fs::path &video, const fs::path &output)
{
    if (!video.string().starts_with('/') || !output.string().starts_with('/'))
        refusePaths();
    // The extension is compared exactly, so "a.M4A" is refused.
    if (video == output || output.extension() != ".m4a")
        refusePaths();
    // Links are not followed, so a dangling link with the output's name counts as existing and is
    // refused too.
    if (fs::exists(statusOf(output, false)))
        refusePaths();
    std::error_code error;
    // Both folders are resolved before they are compared, so links and ".." cannot disguise
    // another place. For "/v/a.mp4", the outputs "/v/a.m4a" and "/v/.extract/a.m4a" pass while
    // "/v/sub/a.m4a" is refused, and so is "/v/.extract/a.m4a" when ".extract" is a link to
    // somewhere else.
    const fs::path videoFolder = fs::canonical(video.parent_path(), error);
    if (error)
        throw fs::filesystem_error("음성 추출 경로 확인 실패", video.parent_path(), error);
    // The weak form accepts a folder that does not exist yet, where canonical would report an
    // error.
    const fs::path outputFolder = fs::weakly_canonical(output.parent_path(), error);
    if (error)
        throw fs::filesystem_error("음성 추출 경로 확인 실패", output.parent_path(), error);
    if (videoFolder != outputFolder && outputFolder != videoFolder / ".extract")
        refusePaths();
}

/// The video, opened once for the whole extraction.
class VideoFile
{
public:
    /// Opened without waiting and checked on the descriptor itself: a FIFO named ".mp4" would otherwise block the
    /// open until someone writes to it, and a file swapped after the check cannot slip in.
    explicit VideoFile(const fs::path &video)
        : m_fd(::open(video.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0) {
            // errno is taken at once, before another call can change it.
            const std::error_code error(errno, std::generic_category());
            if (meansMissing(error))
                refusePaths();
            throw fs::filesystem_error("음성 추출 경로 확인 실패", video, error);
        }
        struct stat info
        {
        };
        // A constructor that throws never gets its destructor run, so the descriptor has to be
        // closed by hand here.
        if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(m_fd);
            refusePaths();
        }
    }
    ~VideoFile() { ::close(m_fd); }
    VideoFile(const VideoFile &) = delete;
    VideoFile &operator=(const VideoFile &) = delete;

    /// A name of the very file opened, for the demuxer's file protocol.
    std::string name() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    // Must stay open for as long as the name is in use, because the /proc entry disappears with
    // the descriptor.
    int m_fd;
};

struct InputCloser
{
    void operator()(AVFormatContext *context) const { libav().avformat_close_input(&context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *context) const { libav().avcodec_free_context(&context); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { libav().av_frame_free(&frame); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { libav().av_packet_free(&packet); }
};
struct ResamplerFreer
{
    void operator()(SwrContext *context) const { libav().swr_free(&context); }
};
struct FifoFreer
{
    void operator()(AVAudioFifo *fifo) const { libav().av_audio_fifo_free(fifo); }
};
struct OutputFreer
{
    // Frees the streams along with the context but leaves its pb alone, which is why the
    // AVIOContext has an owner of its own.
    void operator()(AVFormatContext *context) const { libav().avformat_free_context(context); }
};
struct IoFreer
{
    void operator()(AVIOContext *io) const
    {
        // The buffer is freed through the context, because libav may have replaced the one it was
        // given at creation.
        if (io)
            libav().av_freep(&io->buffer);
        libav().avio_context_free(&io);
    }
};

/// The output file: written through our own descriptor, which was created exclusively.
struct OutputFile
{
    UniqueFd fd;
    // The errno of the last failed write, kept because libav may buffer output and surface the
    // failure much later, or as a less exact code; close() reads it.
    int writeError = 0;

    // Called by libav with the OutputFile as opaque. It takes the whole block or fails, so a
    // partial count is never returned.
    static int write(void *opaque, uint8_t *bytes, int size)
    {
        auto *self = static_cast<OutputFile *>(opaque);
        if (!writeAll(self->fd.get(), bytes, std::size_t(size))) {
            self->writeError = errno;
            return AVERROR(errno);
        }
        return size;
    }
    // The MP4 muxer goes back to fill in sizes it did not know when it wrote them, so the output
    // has to be seekable.
    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        auto *self = static_cast<OutputFile *>(opaque);
        // A question about the file's size, not a move: the position must stay where it is.
        if (whence & AVSEEK_SIZE) {
            struct stat info
            {
            };
            return ::fstat(self->fd.get(), &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
        }
        // AVSEEK_FORCE is a libav flag that lseek does not know, so it is masked out to leave a
        // plain whence value.
        const off_t at = ::lseek(self->fd.get(), offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }
};

/// Opens the video with nothing but the file protocol and the MPEG-4 family of demuxers, external references
/// off: a playlist or concat list renamed ".mp4" is then just a broken MPEG-4 file, never a list of other files
/// or addresses to open.
std::unique_ptr<AVFormatContext, InputCloser> openVideo(const std::string &path)
{
    AVDictionary *options = nullptr;
    libav().av_dict_set(&options, "protocol_whitelist", "file", 0);
    libav().av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    libav().av_dict_set(&options, "enable_drefs", "0", 0);
    AVFormatContext *context = nullptr;
    const int opened
        = libav().avformat_open_input(&context, path.c_str(), libav().av_find_input_format("mov"), &options);
    // Freed before the check, which may throw. A failed open has already released the context, so
    // nothing else is left to clean up at that point.
    libav().av_dict_free(&options);
    check(opened, "영상 열기 실패");
    std::unique_ptr<AVFormatContext, InputCloser> input(context);
    check(libav().avformat_find_stream_info(context, nullptr), "영상 열기 실패");
    return input;
}

/// Everything after the output exists; a throw from here on removes the output.
class Extraction
{
public:
    // The input, the decoder and the cancel flag are borrowed and must outlive this object.
    Extraction(AVFormatContext *input, int audioIndex, AVCodecContext *decoder, const std::atomic<bool> &cancel)
        : m_input(input)
        , m_audioIndex(audioIndex)
        , m_decoder(decoder)
        , m_cancel(cancel)
    {
    }
    // A copied channel layout can own a heap-allocated channel map, which no smart pointer here
    // would release.
    ~Extraction() { libav().av_channel_layout_uninit(&m_layout); }
    Extraction(const Extraction &) = delete;
    Extraction &operator=(const Extraction &) = delete;

    void run(const fs::path &outputPath)
    {
        // Kept outside the try block: if creation fails, a file of that name is not ours and must
        // not be removed by the handler below.
        m_output.fd = createExclusiveFile(outputPath);
        if (!m_output.fd)
            throwAudioErrno(errno, "추출 파일 생성 실패");
        try {
            openMuxer();
            copy();
            close();
        } catch (...) {
            // Taken down from the user to the used: the muxer points to the I/O context, which
            // points to m_output. The descriptor is closed before the file is removed.
            m_muxer.reset();
            m_io.reset();
            m_output.fd.reset();
            std::error_code ignored;
            // The error_code form does not throw, so the caller gets the original failure even
            // when the removal fails as well.
            fs::remove(outputPath, ignored);
            throw;
        }
    }

private:
    void openMuxer()
    {
        AVFormatContext *muxer = nullptr;
        check(libav().avformat_alloc_output_context2(&muxer, nullptr, "ipod", nullptr), "음성 추출 설정 실패");
        // Owned from here on, so that a throw in a later step frees it.
        m_muxer.reset(muxer);
        // Has to come from libav's allocator, because libav may free or replace it.
        auto *buffer = static_cast<unsigned char *>(libav().av_malloc(kIoBufferBytes));
        if (!buffer)
            failStep(AVERROR(ENOMEM), "음성 추출 컨테이너 설정 실패");
        // The 1 makes the context writable; no read callback is needed. It keeps the address of
        // m_output, so this object must not move while the context lives.
        m_io.reset(libav().avio_alloc_context(
            buffer, kIoBufferBytes, 1, &m_output, nullptr, &OutputFile::write, &OutputFile::seek));
        if (!m_io) {
            // On failure the buffer still belongs to us; on success IoFreer takes care of it.
            libav().av_free(buffer);
            failStep(AVERROR(ENOMEM), "M4A 저장기 생성 실패");
        }
        muxer->pb = m_io.get();
        muxer->flags |= AVFMT_FLAG_CUSTOM_IO;

        const AVCodec *codec = libav().avcodec_find_encoder_by_name("aac");
        if (!codec)
            failStep(AVERROR_ENCODER_NOT_FOUND, "AAC 형식 생성 실패");
        m_encoder.reset(libav().avcodec_alloc_context3(codec));
        if (!m_encoder)
            failStep(AVERROR(ENOMEM), "AAC 형식 생성 실패");
        m_encoder->sample_rate = kOutputRate;
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->bit_rate = kOutputBitRate;
        m_encoder->profile = FF_PROFILE_AAC_LOW;
        // Timestamps thus count samples: a pts of 44100 is one second.
        m_encoder->time_base = AVRational { 1, kOutputRate };
        // One channel: the resampler mixes whatever the video has down to mono.
        libav().av_channel_layout_default(&m_encoder->ch_layout, 1);
        // MP4 keeps the codec configuration in the file header instead of in the packets. The
        // encoder has to know this before it is opened.
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(libav().avcodec_open2(m_encoder.get(), codec, nullptr), "AAC 형식 실패");

        m_stream = libav().avformat_new_stream(muxer, nullptr);
        if (!m_stream)
            failStep(AVERROR(ENOMEM), "음성 추출 트랙 생성 실패");
        // Copied after the encoder was opened, since opening is what fills in the codec
        // configuration the header needs.
        check(libav().avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()), "음성 추출 트랙 생성 실패");
        // Only a wish: writing the header may choose another time base, so writeEncoded rescales
        // each packet.
        m_stream->time_base = m_encoder->time_base;

        // frame_size is known only once the encoder is open. The size given here is a starting
        // capacity, and the queue grows when more is written.
        m_fifo.reset(libav().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, m_encoder->frame_size));
        if (!m_fifo)
            failStep(AVERROR(ENOMEM), "음성 추출 압축기 연결 실패");
        check(libav().avformat_write_header(muxer, nullptr), "음성 추출 시작 실패");
    }

    // Reads the video to its end and then drains each stage. Cancelling is noticed between packets
    // and once more before the final drain, and leaves by exception so that run() removes the
    // partial file.
    void copy()
    {
        std::unique_ptr<AVPacket, PacketFreer> packet(libav().av_packet_alloc());
        m_frame.reset(libav().av_frame_alloc());
        if (!packet || !m_frame)
            failStep(AVERROR(ENOMEM), "영상 음성 읽기 실패");
        for (;;) {
            if (m_cancel.load())
                throw AudioError(AudioErrorCode::IoError, kCancelled);
            const int read = libav().av_read_frame(m_input, packet.get());
            if (read == AVERROR_EOF)
                break;
            check(read, "영상 음성 읽기 실패");
            // Compared even though the other streams are set to be discarded, so a stray packet of
            // theirs cannot reach the decoder.
            if (packet->stream_index == m_audioIndex) {
                const int sent = libav().avcodec_send_packet(m_decoder, packet.get());
                // A damaged packet is skipped as a player would; a decoder that is gone is not.
                if (sent != AVERROR_INVALIDDATA)
                    check(sent, "영상 음성 읽기 실패");
                // Emptying the decoder after each packet means the next send is not turned away
                // for lack of room.
                receiveDecoded();
            }
            // The packet is reused for the next read, so its data has to be released first.
            libav().av_packet_unref(packet.get());
        }
        // A null packet marks the end of the input and makes the decoder give out the frames it
        // still holds.
        check(libav().avcodec_send_packet(m_decoder, nullptr), "영상 음성 읽기 실패");
        receiveDecoded();
        if (m_cancel.load())
            throw AudioError(AudioErrorCode::IoError, kCancelled);
        // The resampler is created by the first decoded frame, so its absence means that not one
        // frame with samples came out.
        if (!m_resampler)
            throw AudioError(AudioErrorCode::IoError, "영상에 읽을 수 있는 음성이 없습니다.");
        // The order matters: the resampler's tail must be in the queue before the short rest is
        // encoded, and the encoder is told of the end only after that.
        resample(nullptr);
        encodeQueued(true);
        check(libav().avcodec_send_frame(m_encoder.get(), nullptr), "추출 음성 저장 실패");
        writeEncoded();
    }

    void receiveDecoded()
    {
        for (;;) {
            const int received = libav().avcodec_receive_frame(m_decoder, m_frame.get());
            // EAGAIN means that the decoder wants another packet, and EOF that it is fully drained
            // after the null packet.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            check(received, "영상 음성 읽기 실패");
            if (m_frame->nb_samples > 0)
                takeFrame(m_frame.get());
            libav().av_frame_unref(m_frame.get());
        }
    }

    void takeFrame(const AVFrame *frame)
    {
        // Set up from the first decoded frame rather than from the container's header, because the
        // two can differ. The format seen here then holds for the whole track.
        if (!m_resampler) {
            m_rate = frame->sample_rate;
            m_format = frame->format;
            check(libav().av_channel_layout_copy(&m_layout, &frame->ch_layout), "영상 음성 형식 조회 실패");
            if (m_rate <= 0 || m_layout.nb_channels <= 0)
                failStep(AVERROR_INVALIDDATA, "영상 음성 형식 조회 실패");
            SwrContext *resampler = nullptr;
            check(libav().swr_alloc_set_opts2(&resampler, &m_encoder->ch_layout, AV_SAMPLE_FMT_FLTP, kOutputRate,
                      &m_layout, AVSampleFormat(m_format), m_rate, 0, nullptr),
                "음성 추출 압축기 연결 실패");
            // Owned before swr_init is checked, so that a failure there does not leak it.
            m_resampler.reset(resampler);
            check(libav().swr_init(resampler), "음성 추출 압축기 연결 실패");
        } else if (frame->sample_rate != m_rate || frame->format != m_format
            || libav().av_channel_layout_compare(&frame->ch_layout, &m_layout) != 0) {
            throw AudioError(AudioErrorCode::IoError, "영상 중간에 음성 형식이 변경되었습니다.");
        }
        resample(frame);
        encodeQueued(false);
    }

    // Converts one frame and queues the result; a null frame fetches what the resampler still
    // holds.
    void resample(const AVFrame *frame)
    {
        // An upper bound that includes samples held back earlier. For example, 1024 samples at
        // 48000 Hz make about 940.8 at 44100 Hz, so the count varies from call to call and the
        // fraction is carried over.
        const int capacity = libav().swr_get_out_samples(m_resampler.get(), frame ? frame->nb_samples : 0);
        if (capacity <= 0)
            return;
        std::unique_ptr<AVFrame, FrameFreer> converted(libav().av_frame_alloc());
        if (!converted)
            failStep(AVERROR(ENOMEM), "음성 추출 압축기 연결 실패");
        // Format, layout and sample count must be set before av_frame_get_buffer, which works out
        // the allocation from them.
        converted->format = AV_SAMPLE_FMT_FLTP;
        converted->sample_rate = kOutputRate;
        converted->nb_samples = capacity;
        check(
            libav().av_channel_layout_copy(&converted->ch_layout, &m_encoder->ch_layout), "음성 추출 압축기 연결 실패");
        check(libav().av_frame_get_buffer(converted.get(), 0), "음성 추출 압축기 연결 실패");
        // extended_data is used because planar audio with more than eight channels does not fit in
        // the frame's data array.
        const int produced = libav().swr_convert(m_resampler.get(), converted->data, capacity,
            frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, frame ? frame->nb_samples : 0);
        check(produced, "음성 추출 압축기 연결 실패");
        if (produced > 0
            && libav().av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(converted->data), produced)
                < produced)
            failStep(AVERROR(ENOMEM), "추출 음성 저장 실패");
    }

    /// Encodes whole encoder frames from the queue; at the end also the short rest.
    void encodeQueued(bool last)
    {
        const int frameSize = m_encoder->frame_size;
        // With a frame size of 1024 and 44100 samples in all, 43 full frames take 44032, and the
        // remaining 68 go out in the last round. Before the end such a rest stays queued, because
        // the encoder accepts a short frame only as the final one.
        while (libav().av_audio_fifo_size(m_fifo.get()) >= frameSize
            || (last && libav().av_audio_fifo_size(m_fifo.get()) > 0)) {
            const int take = std::min(frameSize, libav().av_audio_fifo_size(m_fifo.get()));
            std::unique_ptr<AVFrame, FrameFreer> chunk(libav().av_frame_alloc());
            if (!chunk)
                failStep(AVERROR(ENOMEM), "추출 음성 저장 실패");
            chunk->format = AV_SAMPLE_FMT_FLTP;
            chunk->sample_rate = kOutputRate;
            chunk->nb_samples = take;
            check(libav().av_channel_layout_copy(&chunk->ch_layout, &m_encoder->ch_layout), "추출 음성 저장 실패");
            check(libav().av_frame_get_buffer(chunk.get(), 0), "추출 음성 저장 실패");
            if (libav().av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(chunk->data), take) < take)
                failStep(AVERROR_BUG, "추출 음성 저장 실패");
            // Counted from the first sample that came, whatever time the video gave it: the output starts at 0.
            chunk->pts = m_samplesWritten;
            // Advances by what was taken, so full frames of 1024 get the timestamps 0, 1024, 2048
            // and so on, without gaps.
            m_samplesWritten += take;
            check(libav().avcodec_send_frame(m_encoder.get(), chunk.get()), "추출 음성 저장 실패");
            writeEncoded();
        }
    }

    // One frame sent need not give one packet, as the encoder holds some back, so this takes
    // whatever is ready and returns when more input is wanted or the drain is complete.
    void writeEncoded()
    {
        std::unique_ptr<AVPacket, PacketFreer> packet(libav().av_packet_alloc());
        if (!packet)
            failStep(AVERROR(ENOMEM), "추출 음성 저장 실패");
        for (;;) {
            const int received = libav().avcodec_receive_packet(m_encoder.get(), packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            check(received, "추출 음성 저장 실패");
            packet->stream_index = m_stream->index;
            // Changes nothing while the stream kept 1/44100; if the muxer chose another time base,
            // the times would be wrong without it.
            libav().av_packet_rescale_ts(packet.get(), m_encoder->time_base, m_stream->time_base);
            // The muxer takes over the packet's data and leaves the packet blank, so it can be
            // reused without an unref.
            check(libav().av_interleaved_write_frame(m_muxer.get(), packet.get()), "추출 음성 저장 실패");
        }
    }

    // Each step depends on the one before: the trailer adds the index that makes the file
    // playable, the flush hands over the last buffered bytes, and only then can errors be judged
    // and the data synced. A throw here still makes run() remove the file.
    void close()
    {
        check(libav().av_write_trailer(m_muxer.get()), "음성 추출 마무리 실패");
        libav().avio_flush(m_io.get());
        // The saved errno is preferred since it names the cause, such as a full disk; EIO stands
        // in when libav reports an error without one.
        if (m_output.writeError != 0 || m_io->error < 0)
            throwAudioErrno(m_output.writeError != 0 ? m_output.writeError : EIO, "음성 추출 마무리 실패");
        // Success is reported only after the data has reached the disk, not merely the system's
        // cache.
        if (::fsync(m_output.fd.get()) != 0)
            throwAudioErrno(errno, "추출 음성 디스크 반영 실패");
        if (!m_output.fd.close())
            throwAudioErrno(errno, "추출 음성 닫기 실패");
    }

    AVFormatContext *m_input;
    int m_audioIndex;
    AVCodecContext *m_decoder;
    const std::atomic<bool> &m_cancel;

    // Members are destroyed in reverse order, so the muxer goes before the I/O context and that
    // before the file it writes to. Keep these three in this order.
    OutputFile m_output;
    std::unique_ptr<AVIOContext, IoFreer> m_io;
    std::unique_ptr<AVFormatContext, OutputFreer> m_muxer;
    std::unique_ptr<AVCodecContext, CodecFreer> m_encoder;
    // Owned by m_muxer and invalid once that is reset.
    AVStream *m_stream = nullptr;
    std::unique_ptr<AVAudioFifo, FifoFreer> m_fifo;
    std::unique_ptr<SwrContext, ResamplerFreer> m_resampler;
    std::unique_ptr<AVFrame, FrameFreer> m_frame;
    int m_rate = 0;
    int m_format = -1;
    AVChannelLayout m_layout {};
    // Samples handed to the encoder so far, which is also the timestamp of the next frame.
    int64_t m_samplesWritten = 0;
};

} // namespace

void extractAudioTrack(const std::string &videoPath, const std::string &outputPath, const std::atomic<bool> &cancel)
{
    const fs::path video(videoPath);
    const fs::path output(outputPath);
    checkPaths(video, output);

    // Declared before the input so that it is destroyed after it: the demuxer reads through a name
    // that depends on this descriptor.
    const VideoFile file(video);
    const auto input = openVideo(file.name());
    // Everything is discarded first and the chosen track switched back on below, so the demuxer
    // need not deliver the video packets.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = AVDISCARD_ALL;
    int firstAudio = -1;
    // Stops at the first match, so with several audio tracks the one with the lowest index is
    // used.
    for (unsigned i = 0; i < input->nb_streams && firstAudio < 0; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            firstAudio = int(i);
    }
    if (firstAudio < 0)
        failStep(AVERROR_STREAM_NOT_FOUND, "영상에 음성 트랙이 없습니다");
    AVStream *stream = input->streams[firstAudio];
    stream->discard = AVDISCARD_DEFAULT;

    const AVCodec *codec = libav().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        failStep(AVERROR_DECODER_NOT_FOUND, "영상 음성 디코딩 연결 실패");
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(libav().avcodec_alloc_context3(codec));
    if (!decoder)
        failStep(AVERROR(ENOMEM), "음성 형식 생성 실패");
    check(libav().avcodec_parameters_to_context(decoder.get(), stream->codecpar), "음성 형식 실패");
    // Tells the decoder the unit of the packet timestamps, which the copied codec parameters do
    // not include.
    decoder->pkt_timebase = stream->time_base;
    check(libav().avcodec_open2(decoder.get(), codec, nullptr), "영상 음성 디코딩 연결 실패");

    // The temporary is gone at the end of this statement, before the decoder and the input it
    // borrows are released.
    Extraction(input.get(), firstAudio, decoder.get(), cancel).run(output);
}

} // namespace tavoni
