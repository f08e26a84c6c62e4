#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

// Every media-library function the host calls. The libraries are loaded when a recording or an extraction first
// needs them, not when the program starts: with what they pull in they are some seventy libraries, a tenth of the
// memory at the login screen and a good part of the time before the first frame, for a start that may never record.
#define TAVONI_LIBAV_FUNCTIONS(X)                                                                                      \
    X(av_audio_fifo_alloc)                                                                                             \
    X(av_audio_fifo_free)                                                                                              \
    X(av_audio_fifo_read)                                                                                              \
    X(av_audio_fifo_size)                                                                                              \
    X(av_audio_fifo_write)                                                                                             \
    X(av_channel_layout_compare)                                                                                       \
    X(av_channel_layout_copy)                                                                                          \
    X(av_channel_layout_default)                                                                                       \
    X(av_channel_layout_uninit)                                                                                        \
    X(av_dict_free)                                                                                                    \
    X(av_dict_set)                                                                                                     \
    X(av_find_input_format)                                                                                            \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_get_buffer)                                                                                             \
    X(av_frame_make_writable)                                                                                          \
    X(av_frame_unref)                                                                                                  \
    X(av_free)                                                                                                         \
    X(av_freep)                                                                                                        \
    X(av_interleaved_write_frame)                                                                                      \
    X(av_log_format_line2)                                                                                             \
    X(av_log_get_level)                                                                                                \
    X(av_log_set_callback)                                                                                             \
    X(av_malloc)                                                                                                       \
    X(av_opt_set_int)                                                                                                  \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_rescale_ts)                                                                                            \
    X(av_packet_unref)                                                                                                 \
    X(av_read_frame)                                                                                                   \
    X(av_strerror)                                                                                                     \
    X(av_write_trailer)                                                                                                \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_find_decoder)                                                                                            \
    X(avcodec_find_encoder_by_name)                                                                                    \
    X(avcodec_flush_buffers)                                                                                           \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_parameters_from_context)                                                                                 \
    X(avcodec_parameters_to_context)                                                                                   \
    X(avcodec_receive_frame)                                                                                           \
    X(avcodec_receive_packet)                                                                                          \
    X(avcodec_send_frame)                                                                                              \
    X(avcodec_send_packet)                                                                                             \
    X(avformat_alloc_output_context2)                                                                                  \
    X(avformat_close_input)                                                                                            \
    X(avformat_find_stream_info)                                                                                       \
    X(avformat_free_context)                                                                                           \
    X(avformat_new_stream)                                                                                             \
    X(avformat_open_input)                                                                                             \
    X(avformat_write_header)                                                                                           \
    X(avio_alloc_context)                                                                                              \
    X(avio_context_free)                                                                                               \
    X(avio_flush)                                                                                                      \
    X(swr_alloc_set_opts2)                                                                                             \
    X(swr_convert)                                                                                                     \
    X(swr_free)                                                                                                        \
    X(swr_get_delay)                                                                                                   \
    X(swr_get_out_samples)                                                                                             \
    X(swr_init)                                                                                                        \
    X(swr_set_compensation)

namespace tavoni {

/// The media libraries' functions, typed as their headers declare them.
struct LibAv
{
#define TAVONI_LIBAV_POINTER(name) decltype(&::name) name = nullptr;
    TAVONI_LIBAV_FUNCTIONS(TAVONI_LIBAV_POINTER)
#undef TAVONI_LIBAV_POINTER
};

/// The media libraries, loaded by the first call from any thread; their log goes to the app's log from then on.
/// Like the dynamic linker's own tables, there is one per process: the libraries are. Throws an AudioError when the
/// libraries or one of the functions cannot be found (a broken installation); a later call tries again.
const LibAv &libav();

/// Whether the media libraries have the encoder `name`. Unlike `libav()`, the libraries are let go again after the
/// question (those `libav()` already holds stay), so a run that only asks never keeps them mapped. Throws an
/// AudioError as `libav()` does when the libraries or one of the functions cannot be found.
bool hasEncoder(const std::string &name);

} // namespace tavoni
