/*
 * Picks the message for a failed recorder call by rethrowing the stored exception and catching it
 * by type. For a recorder error the code is searched for known words, then the recorder's own
 * message is used; everything else falls through to the general text.
 */
#include "app/services/recording/desktop_recording_error.h"

#include "app/services/recording/native_recording_errors.h"

#include <algorithm>

namespace tavoni {

QString desktopRecordingError(const std::exception_ptr &error)
{
    const QString general
        = QStringLiteral("녹음을 시작하지 못했어요. 입력 장치와 녹음 권한을 확인하고 다시 시도해주세요.");
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const RecorderCallError &failure) {
        const QString code = failure.code().toLower();
        const auto mentions = [&](std::initializer_list<const char *> words) {
            return std::any_of(
                words.begin(), words.end(), [&](const char *word) { return code.contains(QLatin1String(word)); });
        };
        // The order decides when a code holds words of two groups: "device_permission_denied" gets
        // the permission text, because this test runs before the one for "device".
        if (mentions({ "permission", "denied" }))
            return QStringLiteral(
                "녹음 권한이 없어요. 시스템 설정에서 Tavoni의 마이크 또는 시스템 오디오 녹음 권한을 허용해주세요.");
        if (mentions({ "source", "device", "process" }))
            return QStringLiteral(
                "선택한 녹음 입력을 사용할 수 없어요. 앱이나 마이크를 연결한 뒤 입력을 다시 선택해주세요.");
        if (mentions({ "unsupported" }))
            return QStringLiteral("이 컴퓨터에서는 선택한 녹음 방식을 지원하지 않아요. 다른 입력을 선택해주세요.");
        if (code == u"audio_io_error")
            return QStringLiteral("녹음 파일을 저장하지 못했어요. 저장 공간과 파일 접근 권한을 확인해주세요.");
        // A missing message and an empty one are treated alike, so the user never sees a blank
        // error.
        const QString message = failure.message().value_or(QString());
        return message.isEmpty() ? general : message;
    } catch (...) {
    }
    return general;
}

} // namespace tavoni
