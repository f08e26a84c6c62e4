/*
 * Turns loosely typed call arguments into checked values, and caught exceptions into the text and
 * code an answer carries. The small readers turn a wrong type into a harmless value, and
 * readStartRequest then applies the range and type checks and throws at the first one that fails.
 * Nothing is kept between calls.
 */
#include "host/recording/recorder_arguments.h"

#include "host/recording/audio_error.h"
#include "host/recording/capture_folder.h"

#include <cmath>

namespace tavoni {

channels::EncodableValue argumentMap(const channels::EncodableValue &arguments)
{
    return arguments.isMap() ? arguments : channels::EncodableValue(channels::EncodableMap {});
}

bool flagArgument(const channels::EncodableValue &arguments, QStringView key)
{
    return arguments[key] == channels::EncodableValue(true);
}

std::optional<std::int64_t> wholeNumber(const channels::EncodableValue &value)
{
    if (const auto *number = value.getIf<std::int32_t>())
        return *number;
    if (const auto *number = value.getIf<std::int64_t>())
        return *number;
    if (const auto *number = value.getIf<double>()) {
        // Converting anything outside [-2^63, 2^63) is undefined; NaN fails both comparisons.
        if (!(*number >= -9223372036854775808.0 && *number < 9223372036854775808.0))
            return std::nullopt;
        // 59.9 gives 59 and -0.5 gives 0.
        return std::int64_t(std::trunc(*number));
    }
    // A missing or textual value ends here, so a caller that must tell it from a real 0 has to
    // look at the type itself.
    return 0;
}

std::string failureText(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is the way to look inside the pointer, which must not be null.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        // An empty text falls through to the general message, as does anything not derived from
        // std::exception.
        if (*error.what() != '\0')
            return error.what();
    } catch (...) {
    }
    return "알 수 없는 녹음 오류입니다.";
}

QString failureCode(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AudioError &error) {
        // Only an AudioError brings its own code; a plain runtime_error, such as a refused
        // argument, is answered as SourceUnavailable.
        return QString::fromLatin1(error.codeText());
    } catch (...) {
    }
    return QString::fromLatin1(audioErrorCodeText(AudioErrorCode::SourceUnavailable));
}

StartRequest readStartRequest(const channels::EncodableValue &arguments)
{
    constexpr std::int64_t kLongestRecordingSeconds = 86'400;
    const auto refuse = [](const char *text) { throw std::runtime_error(text); };
    StartRequest request;
    request.capturePath = resolveCapturePath(arguments);
    // Only looked at, never opened; a dangling link counts as something there.
    for (const std::filesystem::path &path : { request.capturePath, manifestPathOf(request.capturePath) }) {
        // The manifest counts as much as the audio, since a start writes it before the capture
        // file is opened.
        if (std::filesystem::exists(std::filesystem::symlink_status(path)))
            refuse("기존 녹음 원본을 덮어쓸 수 없습니다.");
    }
    const channels::EncodableValue &input = arguments[u"input"];
    if (!input.isMap())
        refuse("녹음 입력을 선택해주세요.");
    const QString kind = input.stringAt(u"kind");
    if (kind != u"microphone" && kind != u"application" && kind != u"system")
        refuse("지원하지 않는 녹음 입력입니다.");
    const channels::EncodableValue &maxDuration = arguments[u"maxDurationSeconds"];
    const std::optional<std::int64_t> seconds = wholeNumber(maxDuration);
    const bool isNumber
        = maxDuration.holds<std::int32_t>() || maxDuration.holds<std::int64_t>() || maxDuration.holds<double>();
    // The optional is tested before it is read. 0.9 is cut to 0 and refused, while 86400.5 is cut
    // to 86400 and passes.
    if (!isNumber || !seconds || *seconds < 1 || *seconds > kLongestRecordingSeconds)
        refuse("녹음 최대 시간이 올바르지 않습니다.");
    request.input = *input.getIf<channels::EncodableMap>();
    request.maxDurationSeconds = *seconds;
    return request;
}

} // namespace tavoni
