#pragma once

#include "app/providers/intro_tour_counters.h"
#include "app/startup/startup_services.h"

#include <QPointer>

namespace tavoni {

namespace state {
class Overrides;
}

namespace standin {
inline QCoro::Task<void> done()
{
    co_return;
}
template<class T> QCoro::Task<T> answer(T value)
{
    co_return value;
}
} // namespace standin

/// The tour is not built yet: nothing is counted.
class StandInIntroTourCounters final : public IntroTourCounters
{
public:
    void recordChatSend(const QString &) override { }
    void recordQuizAnswer(const QString &) override { }
};

/// Answers for the subsystems that are not built yet, each in the way that subsystem behaves when it has nothing
/// to do. Only what no real service provides stands in: the composition installs each provider once, so a
/// subsystem that lands takes its stand-in out of this set.
class StandInServices final
{
public:
    /// Lends every stand-in to the run's container through its service provider; they must outlive it.
    void install(state::Overrides &overrides);

    StandInIntroTourCounters introTour;
};

} // namespace tavoni
