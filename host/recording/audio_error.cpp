/*
 * Turns errno values and negative media-library statuses into AudioError exceptions and gives each
 * error code its wire text. Both throwing helpers classify by the same rule and build their
 * message through audioErrorMessage.
 */
#include "host/recording/audio_error.h"

#include "host/recording/libav.h"

#include <cerrno>
#include <cstdio>

namespace tavoni {

const char *audioErrorCodeText(AudioErrorCode code)
{
    switch (code) {
    case AudioErrorCode::PermissionDenied:
        return "AUDIO_PERMISSION_DENIED";
    case AudioErrorCode::SourceUnavailable:
        return "AUDIO_SOURCE_UNAVAILABLE";
    case AudioErrorCode::IoError:
        return "AUDIO_IO_ERROR";
    case AudioErrorCode::Unsupported:
        return "AUDIO_UNSUPPORTED";
    }
    // Reached only by a value outside the enumerators, which is then reported as an input/output
    // failure.
    return "AUDIO_IO_ERROR";
}

std::string audioErrorMessage(std::string_view text, std::uint32_t code)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
    std::string message(text);
    message += " (0x";
    message += hex;
    message += ')';
    return message;
}

void throwAudioErrno(int err, std::string_view text)
{
    const AudioErrorCode code
        = err == EACCES || err == EPERM ? AudioErrorCode::PermissionDenied : AudioErrorCode::IoError;
    throw AudioError(code, audioErrorMessage(text, static_cast<std::uint32_t>(err)));
}

void checkAudioAv(int result, std::string_view text)
{
    if (result >= 0)
        return;
    const AudioErrorCode code = result == AVERROR(EACCES) || result == AVERROR(EPERM) ? AudioErrorCode::PermissionDenied
                                                                                      : AudioErrorCode::IoError;
    // The cast keeps the two's-complement bits: on Linux AVERROR(EIO) is -5, so the message ends
    // in (0xfffffffb).
    throw AudioError(code, audioErrorMessage(text, static_cast<std::uint32_t>(result)));
}

} // namespace tavoni
