// The quiz collection's controls: the queues they start, the creation menu, the retry and the reports' snack bars.
#include "app/views/quiz/quiz_collection_model.h"

#include "app/providers/navigation_state.h"
#include "app/providers/quiz/quiz_providers.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/shell/error_presenter.h"
#include "app/views/dashboard/actions/ai_consent_prompts.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {
const QString quizCollectionActionsTag = QStringLiteral("[QuizCollection] ");
const QString sampleLectureNotice
    = QStringLiteral("샘플 강의에서는 준비된 퀴즈로 풀어보세요. 직접 만들려면 내 강의를 올려주세요.");
} // namespace

void QuizCollectionModel::startUnanswered()
{
    async::guard(quizCollectionActionsTag, [&] { start(m_content.unansweredQueue()); });
}

void QuizCollectionModel::startWrong()
{
    async::guard(quizCollectionActionsTag, [&] { start(m_content.wrongQueue()); });
}

void QuizCollectionModel::startShuffled()
{
    async::guard(quizCollectionActionsTag, [&] { start(m_content.shuffledQueue()); });
}

void QuizCollectionModel::startSource(const QString &key)
{
    async::guard(quizCollectionActionsTag, [&] {
        // If the row has since left the content, or stands for a set being generated,
        // sourceQueue() returns nothing and the tap has no effect.
        if (const std::optional<QuizQueueStart> queue = m_content.sourceQueue(key))
            start(*queue);
    });
}

void QuizCollectionModel::openMenu()
{
    async::guard(quizCollectionActionsTag, [&] {
        if (SampleLectureService::isSample(m_lectureId)) {
            ErrorPresenter::show(m_view, sampleLectureNotice);
            return;
        }
        setMenuMode(QuizCreateMenuMode::create);
    });
}

void QuizCollectionModel::closeMenu()
{
    async::guard(quizCollectionActionsTag, [&] { setMenuMode(QuizCreateMenuMode::hidden); });
}

void QuizCollectionModel::capRetryWrong()
{
    async::guard(quizCollectionActionsTag, [&] {
        // Closed before start(), which may return without doing anything: with no wrong items the
        // menu still goes away and the collection stays as it is.
        setMenuMode(QuizCreateMenuMode::hidden);
        start(m_content.wrongQueue());
    });
}

void QuizCollectionModel::capShuffleAll()
{
    async::guard(quizCollectionActionsTag, [&] {
        setMenuMode(QuizCreateMenuMode::hidden);
        start(m_content.shuffledQueue());
    });
}

void QuizCollectionModel::retry()
{
    async::guard(quizCollectionActionsTag, [&] {
        // The load is spawned, not awaited. State changes it causes come back through the follow
        // on the notifier, which calls refresh().
        if (QuizNotifier *quiz = m_quiz.get())
            async::spawn(quiz->loadSessions(m_lectureId), quizCollectionActionsTag);
    });
}

void QuizCollectionModel::start(const QuizQueueStart &queue)
{
    QuizNotifier *quiz = m_quiz.get();
    // An empty queue must not lead to a solving view with nothing to solve. m_quiz and m_run are
    // filled by componentComplete(), so a call before that ends here too.
    if (queue.items.isEmpty() || !quiz || !m_run)
        return;
    // The queue goes in before the view state turns to solving, so that the switch does not run
    // ahead of its questions.
    quiz->startQueue(m_lectureId, queue.items, queue.title, queue.kind);
    m_run->read(navigationProvider)->setQuizState(m_lectureId, QuizViewState::solving);
}

void QuizCollectionModel::showError(const QString &message, bool needsConsent)
{
    if (!needsConsent) {
        ErrorPresenter::show(m_view, message);
        return;
    }
    // The button can be pressed long after this call, when the model may be gone. The callback
    // therefore holds a QPointer instead of this, and tests m_run at that time.
    QPointer<QuizCollectionModel> self(this);
    ErrorPresenter::show(m_view, message, QStringLiteral("동의하기"), async::guarded(quizCollectionActionsTag, [self] {
        if (self && self->m_run)
            async::spawn(openAiConsentRecovery(self->dialogs(), self->m_run), quizCollectionActionsTag);
    }));
}

ScreenDialogs *QuizCollectionModel::dialogs()
{
    // Made at first need and kept for later calls. Since m_dialogs is a QPointer, a destroyed one
    // reads as null and is made anew; with no view and none made yet, the result is null.
    if (!m_dialogs && m_view)
        m_dialogs = new ModalScreenDialogs(m_view, this);
    return m_dialogs;
}

} // namespace tavoni
