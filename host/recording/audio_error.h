#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavoni {

/// What kind of trouble an audio failure is, as the app tells the user about it.
enum class AudioErrorCode {
    PermissionDenied,
    SourceUnavailable,
    IoError,
    Unsupported,
};

/// The code's wire text: "AUDIO_PERMISSION_DENIED", "AUDIO_SOURCE_UNAVAILABLE", "AUDIO_IO_ERROR", "AUDIO_UNSUPPORTED".
const char *audioErrorCodeText(AudioErrorCode code);

/// A failed audio step: the Korean message the user may see, with the code that classifies it.
class AudioError : public std::runtime_error
{
public:
    AudioError(AudioErrorCode code, const std::string &message)
        : std::runtime_error(message)
        , m_code(code)
    {
    }

    AudioErrorCode code() const { return m_code; }
    const char *codeText() const { return audioErrorCodeText(m_code); }

private:
    AudioErrorCode m_code;
};

/// `text` followed by " (0x", `code` in lower-case hexadecimal without leading zeros, and ")": the step that
/// failed together with the system's number for why, so a report from the field names both.
std::string audioErrorMessage(std::string_view text, std::uint32_t code);

/// Throws the AudioError of a system call that failed with `err` (an errno value): access refusals are
/// permission failures, everything else an input/output failure.
[[noreturn]] void throwAudioErrno(int err, std::string_view text);

/// Throws the AudioError of `result` when it is a negative media-library status (an AVERROR); does nothing
/// otherwise. The code tail is the status as a 32-bit two's-complement number.
void checkAudioAv(int result, std::string_view text);

} // namespace tavoni
