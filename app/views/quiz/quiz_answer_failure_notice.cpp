/*
 * Turns the quiz provider's signal about an unsaved answer into a message on the pane. The
 * subscription is made once, when QML completes the object. The lecture and pane are read when a
 * signal arrives, so both may change later without subscribing again.
 */
#include "app/views/quiz/quiz_answer_failure_notice.h"

#include "app/providers/quiz/quiz_providers.h"
#include "app/shell/error_presenter.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {
const QString quizAnswerFailureNoticeTag = QStringLiteral("[QuizAnswerFailure] ");
} // namespace

QuizAnswerFailureNotice::QuizAnswerFailureNotice(QObject *parent)
    : QObject(parent)
{
}

// Defined here because the header only forward-declares QuizNotifier, the type its listener member
// is built on.
QuizAnswerFailureNotice::~QuizAnswerFailureNotice() = default;

void QuizAnswerFailureNotice::setLectureId(const QString &lectureId)
{
    async::guard(quizAnswerFailureNoticeTag, [&] {
        if (m_lectureId == lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
    });
}

void QuizAnswerFailureNotice::setView(QQuickItem *view)
{
    async::guard(quizAnswerFailureNoticeTag, [&] {
        if (m_view == view)
            return;
        m_view = view;
        Q_EMIT viewItemChanged();
    });
}

void QuizAnswerFailureNotice::componentComplete()
{
    async::guard(quizAnswerFailureNoticeTag, [&] {
        state::Container *run = state::containerServing(this);
        // Without a container there is nothing to listen to, and the object stays silent.
        if (!run)
            return;
        m_quiz = run->listen(quizProvider);
        connect(m_quiz.get(), &QuizNotifier::answerNotSaved, this,
            async::guarded(quizAnswerFailureNoticeTag, this, &QuizAnswerFailureNotice::tell));
    });
}

void QuizAnswerFailureNotice::tell(const QString &lectureId)
{
    // The signal carries the lecture it concerns; answers of other lectures are not reported on
    // this pane.
    if (lectureId == m_lectureId)
        ErrorPresenter::show(m_view, QStringLiteral("답을 이 컴퓨터에 저장하지 못했어요"));
}

} // namespace tavoni
