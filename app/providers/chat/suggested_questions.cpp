/*
 * Loads the questions that a lecture's chat offers at its start. The provider creates a notifier
 * and starts a coroutine on it, which takes the lecture's own questions from the bundled sample or
 * the result service and puts the fixed prompts after them. A change of account or a new write of
 * the lecture's result leads to a rebuild.
 */
#include "app/providers/chat/suggested_questions.h"

#include "app/providers/auth_notifier.h"
#include "app/providers/lecture_completed_provider.h"
#include "app/providers/rebuild_on.h"
#include "app/services/library/result_data_service.h"
#include "app/services/library/sample_lecture_service.h"
#include "platform/state/ref.h"
#include "platform/state/service.h"

namespace tavoni {

namespace {

QCoro::Task<std::optional<QStringList>> loadSuggested(ResultDataService *results, QString lectureId)
{
    QStringList questions;
    if (SampleLectureService::isSample(lectureId)) {
        questions = SampleLectureService::readSuggestedQuestions();
    } else if (results) {
        auto loading = results->loadSuggestedQuestions(lectureId);
        questions = co_await loading;
    }
    // Appended on every path, so a lecture without questions, or a missing service, still yields
    // the two fixed prompts.
    questions.append(fixedChatPrompts());
    co_return questions;
}

} // namespace

QStringList fixedChatPrompts()
{
    return { QStringLiteral("핵심만 3줄로 압축해줘"), QStringLiteral("헷갈리는 개념 두 개를 골라 표로 비교해줘") };
}

const state::Family<SuggestedQuestionsNotifier, QString> suggestedQuestionsProvider { QStringLiteral(
                                                                                          "suggestedQuestions"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        auto *notifier = new SuggestedQuestionsNotifier;
        AuthNotifier *auth = ref.watch(authProvider);
        // Compares with the user id taken at build time, so auth changes within the same account
        // cause no rebuild.
        rebuildOn(ref, notifier, auth, &AuthNotifier::stateChanged,
            [auth, userId = auth->current().userId] { return auth->current().userId != userId; });
        rebuildOnResultWrite(ref, notifier, lectureId);
        ResultDataService *results = ref.watch(resultDataServiceProvider)->get();
        notifier->start(loadSuggested(results, lectureId));
        return notifier;
    } };

} // namespace tavoni
