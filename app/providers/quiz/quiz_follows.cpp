/*
 * Counts the followers of each lecture, opens its three streams for the first one and ends them
 * after the last. A delivery goes into the caches of the current QuizCycleState, and publish then
 * builds the lecture's part of the notifier's QuizState from them, leaving other lectures alone. A
 * one-off load refreshes from the server, then either resubscribes a followed lecture or reads the
 * device copy once. Stream callbacks and resumed loads may run after the notifier is gone or
 * rebuilt, so they check that their build still holds before touching it.
 */
#include "app/providers/quiz/quiz_follows.h"

#include "app/core/logged_step.h"
#include "app/providers/quiz/quiz_notifier.h"
#include "app/services/quiz/quiz_repository.h"
#include "platform/log/log.h"

#include <QPointer>

#include <memory>

namespace tavoni {

namespace {

const QString quizFollowsTag = QStringLiteral("[quiz] ");

enum class QuizPart { sets, notes };

// For lecture A, [A1, B1, A2] with the new [A3] becomes [B1, A3]: the others keep their order and
// the lecture's values move to the end.
template<typename T, typename KeyOf>
QList<T> othersThen(const QList<T> &all, const QString &lectureId, const QList<T> &mine, KeyOf lectureOf)
{
    QList<T> next;
    next.reserve(all.size() + mine.size());
    for (const T &value : all) {
        if (lectureOf(value) != lectureId)
            next.append(value);
    }
    next.append(mine);
    return next;
}

} // namespace

std::function<void()> QuizFollows::follow(const QString &lectureId)
{
    const int count = m_n.m_followers.value(lectureId);
    // The count is stored before subscribing, because subscribe does nothing for a lecture without
    // followers.
    m_n.m_followers.insert(lectureId, count + 1);
    if (count == 0)
        subscribe(lectureId);
    // Shared by every copy of the returned function, so one follow is given back once, however
    // often it is called.
    auto ended = std::make_shared<bool>(false);
    return [self = QPointer<QuizNotifier>(&m_n), lectureId, ended] {
        if (*ended || !self)
            return;
        *ended = true;
        self->m_follows.stop(lectureId);
    };
}

void QuizFollows::stop(const QString &lectureId)
{
    const int left = m_n.m_followers.value(lectureId);
    if (left > 1) {
        m_n.m_followers.insert(lectureId, left - 1);
        return;
    }
    // The published sets, notes and attempts stay in the state; only the subscriptions and caches
    // go. A later publish then starts from the state.
    m_n.m_followers.remove(lectureId);
    m_n.m_st->cancel(lectureId);
    m_n.m_st->forget(lectureId);
}

void QuizFollows::subscribe(const QString &lectureId)
{
    if (!m_n.m_isOpen || !m_n.m_followers.contains(lectureId))
        return;
    const QuizNotifier::CycleStatePtr st = m_n.m_st;
    st->cancel(lectureId);
    st->awaited.insert(lectureId, { .sets = true, .notes = true });
    const int gen = ++st->streamGens[lectureId];
    const CycleToken token = m_n.m_cycle.token();
    const QPointer<QuizNotifier> self(&m_n);
    // A callback counts only while the notifier lives, its cycle state is still the notifier's,
    // the lecture has not been resubscribed or cancelled, and the token is not stale. The notifier
    // is tested first because the rest reads from it.
    const auto fresh = [self, st, lectureId, gen, token] {
        return self && self->isCurrent(st) && st->streamGens.value(lectureId) == gen && !self->m_cycle.isStale(token);
    };
    const auto received = [self, st, lectureId](QuizPart part) {
        // Sets and notes must both have arrived before the load error may go. If the sets come
        // first, notes is still true and the publish keeps the error; the notes then complete the
        // pair and clear it.
        QuizAwaitedParts &parts = st->awaited[lectureId];
        (part == QuizPart::sets ? parts.sets : parts.notes) = false;
        const bool complete = parts.none();
        if (complete)
            st->awaited.remove(lectureId);
        self->m_follows.publish(lectureId, complete);
    };
    const auto failed = [self, st, lectureId, fresh](QuizPart part, const QString &message) {
        if (!fresh())
            return;
        log::write(
            quizFollowsTag + QStringLiteral("퀴즈 목록을 읽지 못했다(") + lectureId + QStringLiteral("): ") + message);
        // The failed part is awaited again, so a delivery of the other part cannot clear the
        // error: after failed notes, new sets are published with the error kept until notes
        // arrive.
        QuizAwaitedParts &parts = st->awaited[lectureId];
        (part == QuizPart::sets ? parts.sets : parts.notes) = true;
        self->m_follows.setLoadError(lectureId);
    };

    QuizCopy copy = m_n.m_repository.copy();
    QuizLectureStreams streams;
    streams.sets = m_n.m_repository.watchSessions(
        lectureId, &m_n,
        [st, lectureId, fresh, received](const QList<QuizSession> &sets) {
            if (!fresh())
                return;
            st->setsCache.insert(lectureId, sets);
            received(QuizPart::sets);
        },
        [failed](const QString &message) { failed(QuizPart::sets, message); });
    streams.notes = copy.watchWrongAnswers(
        lectureId, &m_n,
        [st, lectureId, fresh, received](const QList<WrongAnswer> &notes) {
            if (!fresh())
                return;
            st->notesCache.insert(lectureId, notes);
            received(QuizPart::notes);
        },
        [failed](const QString &message) { failed(QuizPart::notes, message); });
    // A failing attempts stream leaves the lecture's attempts as they were: the sets and notes still show.
    streams.attempts = copy.watchSelfCheckAttempts(
        lectureId, &m_n, [self, st, lectureId, fresh](const QList<SelfCheckAttempt> &attempts) {
            if (!fresh())
                return;
            st->attemptsCache.insert(lectureId, attempts);
            // Attempts are not among the awaited parts, so their arrival does not clear the load
            // error.
            self->m_follows.publish(lectureId, false);
        });
    st->streams.insert(lectureId, streams);
}

void QuizFollows::publish(const QString &lectureId, bool clearLoadError)
{
    if (!m_n.m_isOpen)
        return;
    QuizCycleState &st = *m_n.m_st;
    const QuizState &state = m_n.m_state;
    const auto ofLecture = [&lectureId](const QuizSession &set) { return set.lectureId == lectureId; };

    QList<QuizSession> sets;
    if (const auto cached = st.setsCache.constFind(lectureId); cached != st.setsCache.cend()) {
        // A generated set that reached the device copy is shown from there; its placeholder goes.
        QSet<QString> stored;
        for (const QuizSession &set : *cached) {
            stored.insert(set.id);
            stored.insert(set.key());
        }
        // Removed from pending for good, so the same set is not listed twice, once stored and once
        // as a placeholder. A match on either id or key is enough.
        st.pending.removeIf([&](const QuizSession &placeholder) {
            return ofLecture(placeholder) && (stored.contains(placeholder.id) || stored.contains(placeholder.key()));
        });
        sets = *cached;
    } else {
        // Without a cache the sets come from the state, which already holds placeholders published
        // earlier. Pending ones are skipped here because they are appended below, and hidden ones
        // because their generation failed.
        QSet<QString> left = st.hiddenPlaceholders.value(lectureId);
        for (const QuizSession &placeholder : std::as_const(st.pending))
            left.insert(placeholder.id);
        for (const QuizSession &set : state.sessions) {
            if (ofLecture(set) && !left.contains(set.id))
                sets.append(set);
        }
    }
    for (const QuizSession &placeholder : std::as_const(st.pending)) {
        if (ofLecture(placeholder))
            sets.append(placeholder);
    }
    // The state about to be set no longer holds them, so leaving them out once is enough.
    st.hiddenPlaceholders.remove(lectureId);

    QList<WrongAnswer> notes;
    if (const auto cached = st.notesCache.constFind(lectureId); cached != st.notesCache.cend()) {
        notes = *cached;
    } else {
        for (const WrongAnswer &note : state.wrongAnswers) {
            if (note.lectureId == lectureId)
                notes.append(note);
        }
    }
    QHash<QString, SelfCheckAttempt> attempts;
    if (const auto cached = st.attemptsCache.constFind(lectureId); cached != st.attemptsCache.cend()) {
        for (const SelfCheckAttempt &attempt : *cached)
            attempts.insert(attempt.checkKey, attempt);
    } else {
        attempts = state.selfCheckAttemptsFor(lectureId);
    }

    QuizStateChange change;
    change.sessions = othersThen(state.sessions, lectureId, sets, [](const QuizSession &set) { return set.lectureId; });
    change.wrongAnswers
        = othersThen(state.wrongAnswers, lectureId, notes, [](const WrongAnswer &note) { return note.lectureId; });
    auto attemptsByLecture = state.selfCheckAttemptsByLecture;
    attemptsByLecture.insert(lectureId, attempts);
    change.selfCheckAttemptsByLecture = std::move(attemptsByLecture);
    if (clearLoadError && state.loadErrorByLecture.contains(lectureId)) {
        auto loadErrors = state.loadErrorByLecture;
        loadErrors.remove(lectureId);
        change.loadErrorByLecture = std::move(loadErrors);
    }
    m_n.update(state.copyWith(change));
}

void QuizFollows::setLoadError(const QString &lectureId)
{
    auto loadErrors = m_n.m_state.loadErrorByLecture;
    loadErrors.insert(lectureId, loadErrorText);
    QuizStateChange change;
    change.loadErrorByLecture = std::move(loadErrors);
    m_n.update(m_n.m_state.copyWith(change));
}

QCoro::Task<void> QuizFollows::loadSessions(QString lectureId)
{
    if (!m_n.m_isOpen)
        co_return;
    // Calls for the same lecture share one run while it lasts: a later caller waits for the
    // running load instead of starting another refresh.
    const QString key = QStringLiteral("load|") + lectureId;
    if (const std::optional<async::Future<void>> running = m_n.m_cycle.inFlight<void>(key)) {
        async::Future<void> joined = *running;
        co_await joined;
        co_return;
    }
    async::Future<void> loading = m_n.m_cycle.track(key, async::toFuture(runLoad(lectureId)));
    co_await loading;
}

QCoro::Task<void> QuizFollows::runLoad(QString lectureId)
{
    const QPointer<QuizNotifier> self(&m_n);
    const CycleToken token = m_n.m_cycle.token();
    const auto valid = [self, token] { return self && !self->m_cycle.isStale(token); };
    QuizRepository &repository = m_n.m_repository;

    QCoro::Task<void> refreshing = repository.refreshFromServer(lectureId, valid);
    co_await std::move(refreshing);
    // The notifier may be gone or rebuilt after the wait; valid uses its own pointer, so m_n is
    // not read before this.
    if (!valid())
        co_return;
    // For a followed lecture, the new subscription awaits sets and notes again, and the load error
    // goes once both arrive.
    if (m_n.m_followers.contains(lectureId)) {
        // Its streams deliver what the refresh stored.
        subscribe(lectureId);
        co_return;
    }
    QList<QuizSession> sets;
    QList<WrongAnswer> notes;
    try {
        QCoro::Task<QList<QuizSession>> reading = repository.getSessions(lectureId);
        sets = co_await std::move(reading);
        if (!valid())
            co_return;
        notes = repository.copy().getWrongAnswers(lectureId);
    } catch (...) {
        if (valid()) {
            log::write(quizFollowsTag + QStringLiteral("퀴즈 목록을 읽지 못했다(") + lectureId + QStringLiteral("): ")
                + currentFailureText());
            setLoadError(lectureId);
        }
        co_return;
    }
    QuizCycleState &st = *m_n.m_st;
    st.setsCache.insert(lectureId, sets);
    st.notesCache.insert(lectureId, notes);
    // Read on its own: a failure here is only logged and leaves the attempts as they were, so the
    // sets and notes still show.
    try {
        st.attemptsCache.insert(lectureId, repository.copy().getSelfCheckAttempts(lectureId));
    } catch (...) {
        log::write(quizFollowsTag + QStringLiteral("자가 점검 기록을 읽지 못했다(") + lectureId + QStringLiteral("): ")
            + currentFailureText());
    }
    publish(lectureId, true);
    // No stream keeps an unfollowed lecture's caches up to date, so they go once published. If a
    // listener followed the lecture during the publish, they stay until its streams deliver.
    if (!m_n.m_followers.contains(lectureId)) {
        st.setsCache.remove(lectureId);
        st.notesCache.remove(lectureId);
        st.attemptsCache.remove(lectureId);
    }
}

} // namespace tavoni
