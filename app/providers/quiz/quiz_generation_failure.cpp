/*
 * Turns a failed generation request into the user's message, and tells the used-up cap apart from
 * other 409 answers by the code in the body. A caller must ask isQuizCapReached first, because
 * quizGenerationError has no text for the cap.
 */
#include "app/providers/quiz/quiz_generation_failure.h"

#include "app/core/ai_consent_required.h"
#include "app/core/backend_refusal.h"
#include "platform/http/request_failure.h"

namespace tavoni {

namespace {

constexpr QLatin1String quizCapReachedCode("QUIZ_CAP_REACHED");

} // namespace

bool isQuizCapReached(const std::exception &failure)
{
    return isBackendRefusal(failure, 409, quizCapReachedCode);
}

bool isQuizCapReached(const std::exception_ptr &failure)
{
    return isBackendRefusal(failure, 409, quizCapReachedCode);
}

QString quizGenerationError(const std::exception_ptr &failure)
{
    // The two general sentences are written without the blank in "시도해주세요", the others with it.
    const QString general = QStringLiteral("퀴즈를 만들지 못했어요. 잠시 후 다시 시도해주세요.");
    // Rethrowing a null exception_ptr is undefined, so it ends here.
    if (!failure)
        return general;
    // Tested before the status, so a consent failure gets this text whatever its status.
    if (isAiConsentRequired(failure))
        return QStringLiteral("AI 처리 동의가 필요해요");
    int status = 0;
    try {
        std::rethrow_exception(failure);
    } catch (const http::RequestFailure &request) {
        status = request.status();
    } catch (...) {
        return general;
    }
    if (status == 404)
        return QStringLiteral("강의 정리가 완료된 후 퀴즈를 만들 수 있어요.");
    if (status == 409)
        return QStringLiteral("강의 정리가 끝나면 퀴즈를 만들 수 있어요. 잠시 후 다시 시도해 주세요.");
    if (status == 429)
        return QStringLiteral("요청이 많아 잠시 제한됐어요. 1~2분 후 다시 시도해 주세요.");
    if (status >= 500)
        return QStringLiteral("서버에 일시적인 문제가 생겼어요. 잠시 후 다시 시도해 주세요.");
    // Statuses such as 400 end here.
    return general;
}

} // namespace tavoni
