/*
 * Tells the used-up question limit from other failures, with one status and code for both
 * overloads, so that they cannot disagree.
 */
#include "app/services/quiz/quiz_cap_reached.h"

#include "app/core/backend_refusal.h"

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

} // namespace tavoni
