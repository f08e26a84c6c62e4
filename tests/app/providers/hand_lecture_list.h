#pragma once

#include "app/navigation/auth_state_source.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/lecture_list_view.h"
#include "platform/async/future.h"
#include "platform/state/overrides.h"
#include "tests/doubles/manual_timers.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tavoni::test {

/// A lecture list whose composes answer the cards a test sets, after a change the test makes and 80 ms of manual
/// time, with the sidebar view and the search following a sign-in the test holds.
class HandLectureList
{
public:
    HandLectureList() { auth.set(AuthPhase::authenticated, QStringLiteral("user-a")); }

    /// The next compose answers `next`, or fails when `failing` is set.
    void show(QList<Lecture> next, bool failing = false)
    {
        m_cards = std::move(next);
        m_failNext = failing;
        m_changed();
        time.advance(std::chrono::milliseconds(80));
    }

    /// Composes wait from now until `release`: a list made meanwhile stays loading.
    void hold() { m_gate.emplace(); }
    void release()
    {
        if (!m_gate)
            return;
        async::Promise<void> gate = *m_gate;
        m_gate.reset();
        gate.setValue();
    }

    state::Overrides &addTo(state::Overrides &overrides)
    {
        return overrides
            .with(sidebarViewProvider, [this](state::Ref &ref) { return new SidebarViewNotifier(ref, auth); })
            .with(lectureSearchProvider,
                [this](
                    state::Ref &ref) { return new LectureSearchNotifier(ref, auth, *ref.watch(sidebarViewProvider)); })
            .with(lectureListProvider, [this](state::Ref &) {
                const ChangeSource source
                    = [this](QObject *, std::function<void()> onChange, auto) { m_changed = std::move(onChange); };
                return new LectureListNotifier(
                    { source }, time.timers,
                    [this]() -> QCoro::Task<QList<Lecture>> {
                        if (m_gate) {
                            async::Future<void> opened = m_gate->future();
                            co_await std::move(opened);
                        }
                        if (std::exchange(m_failNext, false))
                            throw std::runtime_error("목록을 읽지 못함");
                        // A copy: GCC 12 moves out of a member named in co_return.
                        QList<Lecture> cards = m_cards;
                        co_return cards;
                    },
                    []() -> QCoro::Task<void> { co_return; });
            });
    }

    async::ManualTime time;
    AuthStateRelay auth;

private:
    QList<Lecture> m_cards;
    bool m_failNext = false;
    std::optional<async::Promise<void>> m_gate;
    std::function<void()> m_changed = [] {};
};

} // namespace tavoni::test
