/*
 * Builds the fixed outcomes of a failed upload, each pairing a Korean sentence with the decision
 * type that tells whoever applies it how to go on; the functions hold no state and change no job.
 */
#include "app/services/upload/upload_failure_decision.h"

namespace tavoni::uploadDecisions {

TransientDecision connection()
{
    return { QStringLiteral("연결이 복구되면 자동으로 이어서 올릴게요.") };
}

TransientDecision chunks()
{
    return { QStringLiteral("파일 조각을 다시 확인해 이어서 올릴게요.") };
}

TransientDecision session()
{
    return { QStringLiteral("업로드 세션을 다시 준비할게요.") };
}

RestartSessionDecision sessionRestart()
{
    return { QStringLiteral("업로드 세션을 새로 준비할게요."), false };
}

RestartSessionDecision intakeRestart()
{
    return { QStringLiteral("업로드를 새로 준비할게요."), true };
}

ActionRequiredDecision consentRequired()
{
    return { MediaJobActionRequiredReason::AiConsentRequired, QStringLiteral("AI 처리 동의가 필요해요") };
}

ActionRequiredDecision storageRequired()
{
    return { MediaJobActionRequiredReason::StorageRequired,
        QStringLiteral("기기 저장공간이 부족해요. 공간을 비우면 이어서 올려요.") };
}

ActionRequiredDecision loginRequired()
{
    return { MediaJobActionRequiredReason::AuthRequired, QStringLiteral("로그인이 필요해요.") };
}

ActionRequiredDecision serverProblem()
{
    // `None` is also the default of `reason`, so only the sentence tells this case apart.
    return { MediaJobActionRequiredReason::None, QStringLiteral("서버에 일시적인 문제가 발생했어요") };
}

ActionRequiredDecision fileInvalid(QString message)
{
    // `message` is this function's own copy, so it can be moved into the decision.
    return { MediaJobActionRequiredReason::FileInvalid, std::move(message) };
}

} // namespace tavoni::uploadDecisions
