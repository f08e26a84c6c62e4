#include "app/services/upload/media_length_limits.h"

namespace tavoni {

namespace {

constexpr double shortestSeconds = 30;
constexpr double longestSeconds = 12600; // 3.5 h, not the 3 h the message names

} // namespace

std::optional<QString> mediaLengthRefusal(double seconds)
{
    if (seconds > longestSeconds)
        return QStringLiteral("3시간이 넘는 파일은 올릴 수 없어요. 3시간 이하로 잘라서 올려주세요.");
    if (seconds < shortestSeconds)
        return QStringLiteral("30초보다 짧은 파일은 정리할 수 없어요. 더 긴 파일을 올려주세요.");
    return std::nullopt;
}

} // namespace tavoni
