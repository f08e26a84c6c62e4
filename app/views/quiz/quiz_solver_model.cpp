/*
 * Works out what a lecture's solver shows and passes the user's moves on to the notifiers. A
 * change in the quiz or answer state leads to refresh, which builds a new View from both and takes
 * it over if it differs. The user's actions don't write the View themselves; they change the
 * notifiers, and the result comes back through refresh. Leaving the solver goes through toList,
 * which sets the lecture's quiz view state.
 */
#include "app/views/quiz/quiz_solver_model.h"

#include "app/models/quiz/quiz_grading.h"
#include "app/providers/navigation_state.h"
#include "app/providers/quiz/quiz_answer_ui.h"
#include "app/providers/quiz/quiz_providers.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

#include <algorithm>

namespace tavoni {

namespace {
const QString quizSolverModelTag = QStringLiteral("[QuizSolver] ");
} // namespace

QuizSolverModel::QuizSolverModel(QObject *parent)
    : QObject(parent)
{
}

QuizSolverModel::~QuizSolverModel() = default;

void QuizSolverModel::setLectureId(const QString &lectureId)
{
    async::guard(quizSolverModelTag, [&] {
        if (m_lectureId == lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
        refresh();
    });
}

void QuizSolverModel::componentComplete()
{
    async::guard(quizSolverModelTag, [&] {
        const auto changed = [this] { refresh(); };
        // When the quiz can't be attached, the answer side isn't attached either and m_run stays
        // null, which makes toList do nothing.
        if (!m_quiz.attach(this, quizSolverModelTag, quizProvider, &QuizNotifier::stateChanged, changed))
            return;
        m_run = m_quiz.run();
        // Made anew at an account boundary or with the navigation state: the follow takes up the new one.
        m_answers.attach(this, quizSolverModelTag, quizAnswerUiProvider, &QuizAnswerUiNotifier::stateChanged, changed);
        refresh();
    });
}

void QuizSolverModel::refresh()
{
    QuizNotifier *quiz = m_quiz.get();
    // Without a notifier the last View stays as it is instead of being emptied.
    if (!quiz)
        return;
    const QuizState &state = quiz->state();
    const QList<QuizSolveItem> queue = state.currentQueueFor(m_lectureId);
    View next;
    if (!queue.isEmpty()) {
        next.total = int(queue.size());
        // In a queue of 5, a stored index of 7 becomes 4 and one of -1 becomes 0. The queue isn't
        // empty here, so the upper bound is at least 0, as std::clamp needs.
        next.position = int(std::clamp<qint64>(state.currentIndexFor(m_lectureId), 0, queue.size() - 1));
        next.item = queue.at(next.position);
        next.title = state.currentQueueTitleFor(m_lectureId).value_or(QStringLiteral("문제 풀기"));
        next.selfGraded = isSelfGraded(next.item->question);
        if (QuizAnswerUiNotifier *answers = m_answers.get()) {
            // A question without a stored answer keeps the View's defaults: answer side closed,
            // nothing selected.
            if (const std::optional<QuizAnswerUi> answer = answers->valueFor(m_lectureId, next.item->itemKey())) {
                next.expanded = answer->expanded;
                next.selected = answer->selected;
            }
        }
    }
    if (next == m_view)
        return;
    // Must be worked out before m_view is replaced, since itemKey() and hasItem() read the old
    // View. Comparing hasItem as well tells an item with an empty key from no item.
    const bool itemMoved
        = itemKey() != (next.item ? next.item->itemKey() : QString()) || hasItem() != next.item.has_value();
    // The View is replaced before either signal goes out, so a handler that reads the properties
    // gets the new question.
    m_view = std::move(next);
    if (itemMoved)
        Q_EMIT itemChanged();
    Q_EMIT solverChanged();
}

void QuizSolverModel::next()
{
    async::guard(quizSolverModelTag, [&] { advance(); });
}

void QuizSolverModel::previous()
{
    async::guard(quizSolverModelTag, [&] {
        QuizNotifier *quiz = m_quiz.get();
        // On the first question this returns before the answer is cleared, so an answer side
        // already open stays open.
        if (!quiz || !hasPrevious())
            return;
        if (QuizAnswerUiNotifier *answers = m_answers.get())
            answers->clear(m_lectureId);
        quiz->previousQuestion(m_lectureId);
    });
}

void QuizSolverModel::close()
{
    async::guard(quizSolverModelTag, [&] {
        if (QuizNotifier *quiz = m_quiz.get())
            quiz->endSession(m_lectureId);
        // Runs even when there is no quiz notifier to end the session on.
        toList();
    });
}

void QuizSolverModel::backToList()
{
    async::guard(quizSolverModelTag, [&] { toList(); });
}

void QuizSolverModel::answered(const QString &itemKey, const QString &answer)
{
    // A card that outlived its question (its fade-out) has nothing left to say.
    if (itemKey != this->itemKey())
        return;
    // For a self-graded question the answer is the grade; it isn't passed to the answer notifier
    // here, the queue just moves on.
    if (m_view.selfGraded) {
        advance();
        return;
    }
    if (QuizAnswerUiNotifier *answers = m_answers.get())
        answers->select(m_lectureId, itemKey, answer);
}

void QuizSolverModel::reveal(const QString &itemKey)
{
    if (itemKey != this->itemKey())
        return;
    if (QuizAnswerUiNotifier *answers = m_answers.get())
        answers->expand(m_lectureId, itemKey);
}

void QuizSolverModel::advance()
{
    QuizNotifier *quiz = m_quiz.get();
    if (!quiz || !hasItem())
        return;
    // At position 4 of a total of 5 there is no next question, so moving on ends the session and
    // returns to the list.
    if (isLast()) {
        quiz->endSession(m_lectureId);
        toList();
        return;
    }
    if (QuizAnswerUiNotifier *answers = m_answers.get())
        answers->clear(m_lectureId);
    quiz->nextQuestion(m_lectureId);
}

void QuizSolverModel::toList()
{
    // m_run is a QPointer, null before completion and after the container is destroyed; the view
    // state is then left alone.
    if (m_run)
        m_run->read(navigationProvider)->setQuizState(m_lectureId, QuizViewState::list);
}

} // namespace tavoni
