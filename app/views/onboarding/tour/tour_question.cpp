/*
 * Puts one device-graded sample question in front of the user and takes it away again without
 * touching a queue that is not the tour's. `open` polls for the sample's questions, starts a queue
 * and remembers a copy of it. `close` and `shutDown` end the session only while the current queue
 * still equals that copy. A shared flag stops a suspended `open` once the object is shut down or
 * destroyed.
 */
#include "app/views/onboarding/tour/tour_question.h"

#include "app/models/quiz/quiz_grading.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/quiz/quiz_notifier.h"
#include "app/providers/quiz/quiz_providers.h"
#include "platform/async/delay.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <algorithm>
#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

const QString tourQuestionTag = QStringLiteral("[튜토리얼] ");
// The sets of the sample are read in from its files after the screen opened.
constexpr auto kTourQuestionWait = 3000ms;
constexpr auto kTourQuestionLook = 200ms;
const QString kTourQuestionText = QStringLiteral("인간의 체세포 핵 속에는 23개의 염색체가 존재한다.");

// Leaves out the types users grade themselves, and keeps the order of the rest.
QList<QuizSolveItem> deviceGraded(const QList<QuizSolveItem> &items)
{
    QList<QuizSolveItem> graded;
    std::copy_if(items.cbegin(), items.cend(), std::back_inserter(graded),
        [](const QuizSolveItem &item) { return !isSelfGradedQuizType(item.question.type); });
    return graded;
}

} // namespace

TourQuizParts tourQuizPartsOf(state::Container &run)
{
    // Each closure holds this guarded pointer and its own lecture id, so a copy of the parts can
    // still be called after the container is gone.
    QPointer<state::Container> container(&run);
    const QString lecture = kSampleLectureId;
    return {
        .currentQueue =
            [container, lecture] {
                return container ? container->read(quizProvider)->state().currentQueueFor(lecture)
                                 : QList<QuizSolveItem>();
            },
        .aiSetItems =
            [container, lecture] {
                return container ? container->read(quizProvider)->aiSetItems(lecture) : QList<QuizSolveItem>();
            },
        .startQueue =
            [container, lecture](const QList<QuizSolveItem> &items, const QString &title) {
                if (container)
                    container->read(quizProvider)->startQueue(lecture, items, title, QuizQueueKind::bySource);
            },
        .endSession =
            [container, lecture] {
                if (container)
                    container->read(quizProvider)->endSession(lecture);
            },
        .setQuizView =
            [container, lecture](QuizViewState view) {
                if (container)
                    container->read(navigationProvider)->setQuizState(lecture, view);
            },
    };
}

TourQuestion::TourQuestion(TourQuizParts parts)
    : m_parts(std::move(parts))
{
}

// Stops a suspended `open` but does not end the queue; that takes `close` or `shutDown`
// beforehand.
TourQuestion::~TourQuestion()
{
    *m_shut = true;
}

QCoro::Task<void> TourQuestion::open(std::function<bool()> stillWanted)
{
    // A queue that already exists is shown as it is. `m_queue` is not set here, so `close` will
    // not end a queue the user started.
    if (!m_parts.currentQueue().isEmpty()) {
        m_parts.setQuizView(QuizViewState::solving);
        co_return;
    }
    m_parts.setQuizView(QuizViewState::list);
    // A local share of the flag: after the pause below, the object itself may no longer exist.
    const std::shared_ptr<bool> shut = m_shut;
    // Looks at 0, 200 and so on up to 3000 ms, at most 16 times. After each pause the flag is
    // tested before any member is used.
    for (auto waited = 0ms; !*shut; waited += kTourQuestionLook) {
        // The user may have started a queue during the pause; it must not be replaced.
        if (!stillWanted() || !m_parts.currentQueue().isEmpty())
            co_return;
        const QList<QuizSolveItem> graded = deviceGraded(m_parts.aiSetItems());
        if (!graded.isEmpty()) {
            const auto chromosomes = std::find_if(graded.cbegin(), graded.cend(),
                [](const QuizSolveItem &item) { return item.question.question == kTourQuestionText; });
            // Prefers the one known question and falls back to the first graded one; either way
            // the queue holds a single item.
            const QList<QuizSolveItem> queue { chromosomes == graded.cend() ? graded.first() : *chromosomes };
            m_parts.startQueue(queue, QStringLiteral("샘플 문제"));
            // Remembering the queue is what marks it as the tour's own for `close`.
            m_queue = queue;
            m_parts.setQuizView(QuizViewState::solving);
            co_return;
        }
        if (waited >= kTourQuestionWait)
            co_return;
        QCoro::Task<void> pause = async::delay(kTourQuestionLook);
        co_await std::move(pause);
    }
}

void TourQuestion::close()
{
    if (!m_queue)
        return;
    // Emptied before anything else runs, so a second `close` finds nothing to end.
    const QList<QuizSolveItem> ours = *std::exchange(m_queue, std::nullopt);
    // If the user has since moved to a different queue, both that session and the view are left
    // alone.
    if (m_parts.currentQueue() == ours) {
        m_parts.endSession();
        m_parts.setQuizView(QuizViewState::list);
    }
}

void TourQuestion::shutDown(bool deferClose)
{
    *m_shut = true;
    // The flag is already up, so `open` cannot start a queue after this close. With no queue of
    // ours there is nothing worth deferring.
    if (!deferClose || !m_queue) {
        close();
        return;
    }
    // The caller is going away: the close runs with copies of what it needs, after the current work.
    async::postToNextTurn([parts = m_parts, queue = *std::exchange(m_queue, std::nullopt)] {
        // An exception here ends as a log line instead of escaping into the event loop.
        try {
            // Compared when the task runs, not when it was posted, so a queue started in between
            // survives.
            if (parts.currentQueue() == queue) {
                parts.endSession();
                parts.setQuizView(QuizViewState::list);
            }
        } catch (...) {
            log::write(tourQuestionTag + QStringLiteral("코스 풀이 줄 정리 생략: ")
                + async::describeFailure(std::current_exception()));
        }
    });
}

} // namespace tavoni
