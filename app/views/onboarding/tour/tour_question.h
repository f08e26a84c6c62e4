#pragma once

#include "app/models/quiz/quiz_solve_item.h"
#include "app/providers/navigation_state.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

namespace state {
class Container;
}

/// The quiz state of the sample lecture as the tour's question reads and changes it.
struct TourQuizParts
{
    /// The sample lecture's solving queue; empty when it has none.
    std::function<QList<QuizSolveItem>()> currentQueue;
    /// The questions of the sample lecture's generated sets.
    std::function<QList<QuizSolveItem>()> aiSetItems;
    std::function<void(const QList<QuizSolveItem> &items, const QString &title)> startQueue;
    std::function<void()> endSession;
    std::function<void(QuizViewState)> setQuizView;
};

/// The sample lecture's quiz state and view in `run`; every part does nothing (or answers empty) once it is gone.
TourQuizParts tourQuizPartsOf(state::Container &run);

/// The one question the tour's quiz step puts in front of the user: a queue the tour starts on the sample lecture
/// and ends again when the step is left, never a queue the user started.
class TourQuestion
{
public:
    explicit TourQuestion(TourQuizParts parts);
    ~TourQuestion();
    TourQuestion(const TourQuestion &) = delete;
    TourQuestion &operator=(const TourQuestion &) = delete;

    /// Shows the queue the user is solving, or starts the tour's own one-question queue once the sample's sets
    /// have a question graded on the device, looking every 200 ms for up to 3 s while `stillWanted` holds.
    QCoro::Task<void> open(std::function<bool()> stillWanted);
    /// Ends the tour's queue, if it is still the one being solved, and goes back to the quiz list.
    void close();
    /// Stops `open` for good and closes, at once or, with `deferClose`, on a later turn (for a caller that is
    /// being torn down).
    void shutDown(bool deferClose = false);

    /// The queue the tour started, while it has one.
    const std::optional<QList<QuizSolveItem>> &tourQueue() const { return m_queue; }

private:
    TourQuizParts m_parts;
    std::optional<QList<QuizSolveItem>> m_queue;
    // Shared with a running `open` and a deferred close, which may outlive this object.
    std::shared_ptr<bool> m_shut = std::make_shared<bool>(false);
};

} // namespace tavoni
