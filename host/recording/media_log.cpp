/*
 * Routes the media library's log callback into the app's log. Message pieces gather in a buffer
 * per thread, and a line is written once its newline arrives, so lines from different threads do
 * not mix.
 */
#include "host/recording/media_log.h"

#include "host/recording/libav.h"
#include "platform/log/log.h"

#include <QString>

#include <cstdarg>
#include <string>

namespace tavoni {

namespace {

void forward(void *object, int level, const char *format, va_list arguments)
{
    const LibAv &lib = libav();
    if (level > lib.av_log_get_level())
        return;
    // The library hands a line in pieces; each thread collects its own until the line ends.
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char piece[1024];
    lib.av_log_format_line2(object, level, format, arguments, piece, sizeof piece, &printPrefix);
    pending += piece;
    std::size_t end;
    // One piece may end several lines or none: "a\nb" logs "a" and leaves "b" pending for this
    // thread's next call.
    while ((end = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty())
            log::write(QStringLiteral("[FFmpeg] ") + QString::fromUtf8(line.data(), qsizetype(line.size())));
    }
}

} // namespace

void routeMediaLog(const LibAv &lib)
{
    lib.av_log_set_callback(forward);
}

} // namespace tavoni
