/*
 * Defines the provider through which the installed quiz services are reached and kept alive.
 */
#include "app/services/quiz/quiz_services.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<QuizServices> quizServicesProvider { QStringLiteral("quizServices"),
    state::Lifetime::KeepAlive, requireInstalled<QuizServices>("the quiz services") };

} // namespace tavoni
