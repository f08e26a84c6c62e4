/*
 * Turns the verdict on an unusable media file into two texts: an English one carried by the
 * exception and a Korean sentence for the user, which intakeFailureMessage picks by reading the
 * verdict back from the caught exception.
 */
#include "app/services/upload/media_intake.h"

namespace tavoni {

namespace {

const char *verdictName(MediaFileVerdict verdict)
{
    // Usable leaves the switch, so the return below also answers a value outside the enum.
    switch (verdict) {
    case MediaFileVerdict::Missing:
        return "missing";
    case MediaFileVerdict::Empty:
        return "empty";
    case MediaFileVerdict::Unfinalized:
        return "unfinalized";
    case MediaFileVerdict::Usable:
        break;
    }
    return "usable";
}

} // namespace

UnusableMediaFileException::UnusableMediaFileException(MediaFileVerdict verdict)
    : std::runtime_error(std::string("unusable media file: ") + verdictName(verdict))
    , m_verdict(verdict)
{
}

QString intakeFailureMessage(const std::exception &error, const QString &fallback, MediaIntakeKind kind)
{
    const auto *unusable = dynamic_cast<const UnusableMediaFileException *>(&error);
    // The pointer form of dynamic_cast gives null for other failures instead of throwing, so they
    // get the caller's fallback unchanged.
    if (!unusable)
        return fallback;
    const bool recording = kind == MediaIntakeKind::Recording;
    switch (unusable->verdict()) {
    case MediaFileVerdict::Missing:
        return recording ? QStringLiteral("녹음 파일을 찾지 못했어요.") : QStringLiteral("원본 파일을 찾지 못했어요.");
    case MediaFileVerdict::Empty:
        return recording ? QStringLiteral("녹음된 내용이 없어요. 다시 시도해주세요.")
                         : QStringLiteral("파일이 비어 있거나 손상돼 열 수 없어요.");
    case MediaFileVerdict::Unfinalized:
        return recording ? QStringLiteral("녹음이 비정상 종료되어 파일이 손상됐어요. 이 녹음은 업로드할 수 없어요.")
                         : QStringLiteral("파일이 비어 있거나 손상돼 열 수 없어요.");
    case MediaFileVerdict::Usable:
        break;
    }
    return fallback;
}

} // namespace tavoni
