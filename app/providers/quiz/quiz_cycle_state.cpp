/*
 * Ends subscriptions by moving the lecture's generation on and scheduling its watches for
 * deletion, so that a delivery still on its way can be told from a current one by its generation.
 */
#include "app/providers/quiz/quiz_cycle_state.h"

namespace tavoni {

namespace {

void endStreams(const QuizLectureStreams &streams)
{
    // Later: a stream may be told to end from inside its own delivery.
    for (const QPointer<QuizLectureWatch> &watch : { streams.sets, streams.notes, streams.attempts }) {
        if (watch)
            watch->deleteLater();
    }
}

} // namespace

void QuizCycleState::cancel(const QString &lectureId)
{
    // Moved on even when no stream is open, which also outdates a subscription not yet entered in
    // streams.
    ++streamGens[lectureId];
    if (const auto found = streams.constFind(lectureId); found != streams.cend()) {
        endStreams(*found);
        streams.erase(found);
    }
}

void QuizCycleState::forget(const QString &lectureId)
{
    // The pending sets and the generation stay: a set being made outlives the last follower.
    setsCache.remove(lectureId);
    notesCache.remove(lectureId);
    attemptsCache.remove(lectureId);
    awaited.remove(lectureId);
    hiddenPlaceholders.remove(lectureId);
}

void QuizCycleState::close()
{
    for (auto it = streams.cbegin(); it != streams.cend(); ++it) {
        ++streamGens[it.key()];
        endStreams(*it);
    }
    streams.clear();
}

} // namespace tavoni
