#include "host/recording/recorder_arguments.h"

#include "host/recording/audio_error.h"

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
        return std::int64_t(std::trunc(*number));
    }
    return 0;
}

std::string failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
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
        return QString::fromLatin1(error.codeText());
    } catch (...) {
    }
    return QString::fromLatin1(audioErrorCodeText(AudioErrorCode::SourceUnavailable));
}

} // namespace tavoni
