/*
 * Builds the questions a solver can show, keeps each lecture's place in its running queue, and
 * records the answers given. Queue changes copy the maps they touch, put them in a QuizStateChange
 * and hand the result to the notifier's update(), so one user action gives one new state. A queue
 * begins with startQueue(), moves through moveTo() and is dropped by endSession(). Submitting an
 * answer is separate from moving on: it runs as a coroutine that may outlive the notifier or the
 * account it began under, and it checks for both before it touches the notifier again.
 */
#include "app/providers/quiz/quiz_answers.h"

#include "app/core/account_boundary.h"
#include "app/core/logged_step.h"
#include "app/models/quiz/self_check_keys.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/intro_tour_counters.h"
#include "app/providers/quiz/quiz_notifier.h"
#include "app/services/library/offline_edit_queue_services.h"
#include "app/services/quiz/quiz_repository.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/log/log.h"

#include <QPointer>

namespace tavoni {

namespace {

const QString quizAnswersTag = QStringLiteral("[quiz] ");

/// Logs the answer being handled that could not be recorded and, while the build and account it was given under
/// are still the current ones, tells the screens.
void tellNotSaved(const QPointer<QuizNotifier> &notifier, bool current, const QString &lectureId)
{
    log::write(quizAnswersTag + QStringLiteral("답을 이 기기에 적지 못했다(") + lectureId + QStringLiteral("): ")
        + currentFailureText());
    // The notifier may have been destroyed while the recording was awaited, so the pointer is
    // tested before the signal is sent through it.
    if (notifier && current)
        Q_EMIT notifier->answerNotSaved(lectureId);
}

} // namespace

QList<QuizSolveItem> QuizAnswers::aiSetItems(const QString &lectureId) const
{
    QList<QuizSolveItem> items;
    for (const QuizSession &set : m_n.m_state.sessions) {
        if (set.lectureId != lectureId || set.status != QLatin1String("ready"))
            continue;
        // The index is the place within its own set, not in the returned list: ready sets of 3 and
        // 2 questions give 0, 1, 2, 0, 1. It needs the session key beside it to name one question.
        for (qsizetype i = 0; i < set.items.size(); ++i)
            items.append({ QuizSolveSource::aiSet, set.key(), set.serverSessionId, i, set.items.at(i), std::nullopt });
    }
    return items;
}

QList<QuizSolveItem> QuizAnswers::selfCheckItems(const QString &lectureId, const QList<StudyCheckPair> &questions) const
{
    QStringList texts;
    for (const StudyCheckPair &pair : questions)
        texts.append(pair.question);
    // The keys are made from all the texts in one call, and the loop below reads them by position,
    // so it needs one key per question in the same order.
    const QStringList keys = selfCheckKeys(texts);
    const QHash<QString, SelfCheckAttempt> attempts = m_n.m_state.selfCheckAttemptsFor(lectureId);
    QList<QuizSolveItem> items;
    for (qsizetype i = 0; i < questions.size(); ++i) {
        QuizQuestion question;
        question.id = i;
        question.type = QStringLiteral("short");
        question.question = questions.at(i).question;
        question.answer = questions.at(i).answer;
        // A question without an earlier attempt keeps the default last result and answer.
        if (const auto attempt = attempts.constFind(keys.at(i)); attempt != attempts.cend()) {
            question.lastCorrect = attempt->isCorrect;
            question.lastAnswer = attempt->userAnswer;
        }
        // Self-check questions share one fixed session key and have no server session, so checkKey
        // is what ties an answer to its question.
        items.append({ QuizSolveSource::selfCheck, selfCheckSessionKey, std::nullopt, i, question, keys.at(i) });
    }
    return items;
}

void QuizAnswers::startQueue(
    const QString &lectureId, const QList<QuizSolveItem> &items, const QString &title, QuizQueueKind kind)
{
    const QuizState &state = m_n.m_state;
    QuizStateChange change;
    auto queues = state.activeQueueByLecture;
    // Replaces a queue already running for this lecture; its title and place are replaced along
    // with it.
    queues.insert(lectureId, items);
    change.activeQueueByLecture = std::move(queues);
    auto titles = state.activeQueueTitleByLecture;
    titles.insert(lectureId, title);
    change.activeQueueTitleByLecture = std::move(titles);
    auto places = state.currentIndexByLecture;
    places.insert(lectureId, 0);
    change.currentIndexByLecture = std::move(places);
    // Queue, title and place go out in one update, so no reader sees a new queue with the old
    // queue's index.
    m_n.update(state.copyWith(change));
    // Only a non-empty queue of wrong answers counts as a review, and the sample lecture is left
    // out of telemetry.
    if (kind == QuizQueueKind::wrong && !items.isEmpty() && !isSampleLectureId(lectureId))
        m_n.m_telemetry.recordReview(lectureId);
}

void QuizAnswers::moveTo(const QString &lectureId, qint64 index)
{
    auto places = m_n.m_state.currentIndexByLecture;
    // The index is stored without a range check; the callers keep it from going below 0.
    places.insert(lectureId, index);
    QuizStateChange change;
    change.currentIndexByLecture = std::move(places);
    m_n.update(m_n.m_state.copyWith(change));
}

void QuizAnswers::nextQuestion(const QString &lectureId)
{
    // No upper bound: the solver tells when a queue has ended.
    moveTo(lectureId, m_n.m_state.currentIndexFor(lectureId) + 1);
}

void QuizAnswers::previousQuestion(const QString &lectureId)
{
    const qint64 index = m_n.m_state.currentIndexFor(lectureId);
    // At the first question nothing is published.
    if (index > 0)
        moveTo(lectureId, index - 1);
}

void QuizAnswers::endSession(const QString &lectureId)
{
    // Removing the entries, rather than emptying them, leaves the lecture as if no queue had been
    // started. Lectures other than this one keep theirs.
    const QuizState &state = m_n.m_state;
    QuizStateChange change;
    auto queues = state.activeQueueByLecture;
    queues.remove(lectureId);
    change.activeQueueByLecture = std::move(queues);
    auto titles = state.activeQueueTitleByLecture;
    titles.remove(lectureId);
    change.activeQueueTitleByLecture = std::move(titles);
    auto places = state.currentIndexByLecture;
    places.remove(lectureId);
    change.currentIndexByLecture = std::move(places);
    m_n.update(state.copyWith(change));
}

void QuizAnswers::clearLoadError(const QString &lectureId)
{
    // Without a stored error there is no update, so calling this on each submitted answer costs
    // the screens nothing.
    if (!m_n.m_state.loadErrorByLecture.contains(lectureId))
        return;
    auto loadErrors = m_n.m_state.loadErrorByLecture;
    loadErrors.remove(lectureId);
    QuizStateChange change;
    change.loadErrorByLecture = std::move(loadErrors);
    m_n.update(m_n.m_state.copyWith(change));
}

QCoro::Task<void> QuizAnswers::submitSolveResult(
    bool correct, QuizSolveItem item, QString lectureId, QString userAnswer)
{
    // Counted before the recording starts, so an answer that later fails to be stored still counts
    // for the tour.
    m_n.m_tour.recordQuizAnswer(lectureId);
    // The notifier can be destroyed while this coroutine is suspended. After a co_await, go
    // through self and valid() and not through m_n.
    const QPointer<QuizNotifier> self(&m_n);
    const CycleToken token = m_n.m_cycle.token();
    const auto valid = [self, token] { return self && !self->m_cycle.isStale(token); };
    QuizRepository &repository = m_n.m_repository;
    // Account and clear generation are read before the first suspension, so they describe the
    // moment the answer was given even if the user switches account during the write.
    const std::optional<QString> userId = accountBoundary().currentAccountId();
    const qint64 clearGeneration = m_n.m_queue.clearGeneration();

    if (item.source == QuizSolveSource::selfCheck) {
        try {
            // Thrown inside the try, so a missing key ends in the same not-saved message as a
            // failed write.
            if (!item.checkKey)
                throw std::logic_error("a self-check item without its key");
            QCoro::Task<void> recording
                = repository.recordSelfCheck(*item.checkKey, clearGeneration, correct, lectureId, userId, userAnswer);
            co_await std::move(recording);
        } catch (...) {
            tellNotSaved(self, valid(), lectureId);
        }
        // Self-check answers end here: they neither clear the load error nor reach the retry
        // telemetry below.
        co_return;
    }

    clearLoadError(lectureId);
    try {
        // The repository gets valid as well, so it can ask during its own work whether the answer
        // still belongs to the current cycle.
        QCoro::Task<bool> recording
            = repository.recordSolveResult(clearGeneration, correct, item, lectureId, userId, valid, userAnswer);
        const bool removedNote = co_await std::move(recording);
        // valid() must come first, because it also proves that self is not null. A correct answer
        // is reported only when it removed a wrong-answer note: a question answered correctly with
        // no such note sends nothing.
        if (valid() && correct && removedNote && !isSampleLectureId(lectureId))
            self->m_telemetry.recordRetryCorrect(
                lectureId, item.sessionKey, WrongAnswer::questionIndexOf(item.question, item.index));
    } catch (...) {
        tellNotSaved(self, valid(), lectureId);
    }
}

} // namespace tavoni
