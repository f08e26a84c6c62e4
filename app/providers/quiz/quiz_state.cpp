/*
 * Looks up per-lecture entries and derives a changed state from an older one, which itself stays
 * as it was.
 */
#include "app/providers/quiz/quiz_state.h"

namespace tavoni {

namespace {

// Tells a missing key from a stored empty value: a lecture whose title is an empty string gives
// that string, one without an entry gives none.
template<typename T> std::optional<T> entryOf(const QHash<QString, T> &map, const QString &key)
{
    const auto found = map.constFind(key);
    if (found == map.cend())
        return std::nullopt;
    return *found;
}

} // namespace

std::optional<QString> QuizState::currentQueueTitleFor(const QString &lectureId) const
{
    return entryOf(activeQueueTitleByLecture, lectureId);
}

std::optional<QString> QuizState::loadErrorFor(const QString &lectureId) const
{
    return entryOf(loadErrorByLecture, lectureId);
}

// A container in `change` replaces the old one whole, so a change for one lecture must carry the
// entries of the others or they are lost.
QuizState QuizState::copyWith(const QuizStateChange &change) const
{
    QuizState next = *this;
    if (change.sessions)
        next.sessions = *change.sessions;
    if (change.activeQueueByLecture)
        next.activeQueueByLecture = *change.activeQueueByLecture;
    if (change.activeQueueTitleByLecture)
        next.activeQueueTitleByLecture = *change.activeQueueTitleByLecture;
    if (change.currentIndexByLecture)
        next.currentIndexByLecture = *change.currentIndexByLecture;
    if (change.wrongAnswers)
        next.wrongAnswers = *change.wrongAnswers;
    if (change.selfCheckAttemptsByLecture)
        next.selfCheckAttemptsByLecture = *change.selfCheckAttemptsByLecture;
    if (change.loadErrorByLecture)
        next.loadErrorByLecture = *change.loadErrorByLecture;
    // An unset optional already means "keep", so emptying needs a flag of its own. A new error
    // without `lastErrorNeedsAiConsent` leaves the earlier consent flag standing.
    if (change.clearLastError) {
        next.lastError.reset();
        next.lastErrorNeedsAiConsent = false;
    } else {
        if (change.lastError)
            next.lastError = change.lastError;
        if (change.lastErrorNeedsAiConsent)
            next.lastErrorNeedsAiConsent = *change.lastErrorNeedsAiConsent;
    }
    if (change.clearCapNotice)
        next.capNoticeLectureId.reset();
    else if (change.capNoticeLectureId)
        next.capNoticeLectureId = change.capNoticeLectureId;
    return next;
}

} // namespace tavoni
