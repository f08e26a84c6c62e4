#pragma once

#include "app/services/book/book_url_rules.h"
#include "platform/async/future.h"
#include "platform/async/spawn.h"
#include "platform/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace tavoni {

/// The signed addresses of a book's windows or chapters, by number: the stored answers, the running requests and
/// the last failures. A handle: copies share one state, and so do the requests still running, so a directory
/// dropped while its requests run is never touched by them.
template<typename V> class SignedUrlSlots
{
public:
    struct Answer
    {
        V value;
        time::Instant expiresAt;
    };
    struct Stored
    {
        Answer answer;
        time::Instant reusedUntil;
    };
    using Request = std::function<QCoro::Task<Answer>()>;

    /// Which other stored answers a new request clears out.
    enum class Prune {
        /// Those whose addresses stopped working (and that are past their reuse).
        Expired,
        /// Those no longer reused.
        Stale,
    };

    /// `clock` must outlive every copy and every request.
    SignedUrlSlots(const time::Clock &clock, Prune prune)
        : m_state(std::make_shared<State>(clock, prune))
    {
    }

    /// Completes once `key` is fresh, backing off after a failure, or was just asked for; never fails. Concurrent
    /// callers for one key share one request.
    async::Future<void> ensure(int key, Request request) const
    {
        State &state = *m_state;
        const time::Instant now = state.clock.now();
        if (auto stored = state.stored.find(key); stored != state.stored.end() && now < stored->second.reusedUntil)
            return async::Future<void>::ready();
        if (auto failed = state.failures.find(key);
            failed != state.failures.end() && now < failed->second + bookUrlFailureBackOff)
            return async::Future<void>::ready();
        if (auto running = state.inFlight.find(key); running != state.inFlight.end())
            return running->second;
        std::erase_if(state.stored, [&](const auto &entry) {
            const Stored &stored = entry.second;
            if (state.prune == Prune::Stale)
                return now >= stored.reusedUntil;
            return now >= std::max(stored.answer.expiresAt, stored.reusedUntil);
        });
        state.stored.erase(key);
        async::Promise<void> done;
        state.inFlight.emplace(key, done.future());
        async::spawn(settle(m_state, key, std::move(request), done), QStringLiteral("[signedUrlSlots] "));
        return done.future();
    }

    const Answer *answerOf(int key) const
    {
        const auto stored = m_state->stored.find(key);
        return stored == m_state->stored.end() ? nullptr : &stored->second.answer;
    }
    /// From a failed request until a later one succeeds or `clearFailed`.
    bool hasFailed(int key) const { return m_state->failures.contains(key); }
    void clearFailed(int key) const { m_state->failures.erase(key); }

private:
    struct State
    {
        State(const time::Clock &c, Prune p)
            : clock(c)
            , prune(p)
        {
        }
        const time::Clock &clock;
        Prune prune;
        std::map<int, Stored> stored;
        std::map<int, async::Future<void>> inFlight;
        std::map<int, time::Instant> failures;
    };

    // A cancelled request counts as failed like any other; its directory is being dropped anyway.
    static QCoro::Task<void> settle(std::shared_ptr<State> state, int key, Request request, async::Promise<void> done)
    {
        try {
            QCoro::Task<Answer> asking = request();
            Answer answer = co_await asking;
            const time::Instant arrivedAt = state->clock.now();
            const time::Instant reusedUntil = bookUrlsReusedUntil(arrivedAt, answer.expiresAt);
            state->stored.insert_or_assign(key, Stored { std::move(answer), reusedUntil });
            state->failures.erase(key);
        } catch (...) {
            state->failures.insert_or_assign(key, state->clock.now());
        }
        state->inFlight.erase(key);
        done.setValue();
    }

    std::shared_ptr<State> m_state;
};

} // namespace tavoni
