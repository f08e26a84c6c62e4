/*
 * Exercises how long a recorded sign-out reason stays readable. A table of cases drives the shared
 * SignOutIntent state against a hand-moved clock, and one loop then compares
 * recentSourceOrUnknown() with the source the case expects. The reason and the installed clock
 * both outlive a case, so the loop sets them up and tears them down around it.
 */
#include "app/services/session/sign_out_intent.h"
#include "tests/doubles/manual_clock.h"

#include "platform/time/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;
using tavoni::SignOutIntent;
using tavoni::SignOutSource;
using tavoni::time::ManualClock;

struct IntentCase
{
    const char *name;
    std::function<void(ManualClock &)> given;
    SignOutSource expected;
};

TEST(SignOutIntent, ARecordedReasonHoldsForTenSecondsAndTheLatestOneWins)
{
    const IntentCase cases[] = {
        { "nothing recorded", [](ManualClock &) {}, SignOutSource::unknown },
        { "just recorded", [](ManualClock &) { SignOutIntent::mark(SignOutSource::explicitLogout); },
            SignOutSource::explicitLogout },
        { "exactly ten seconds old",
            [](ManualClock &clock) {
                // An age of exactly ten seconds still counts. The next case adds one microsecond
                // and reads unknown.
                SignOutIntent::mark(SignOutSource::refreshFailed401);
                clock.advance(10s);
            },
            SignOutSource::refreshFailed401 },
        { "just past ten seconds",
            [](ManualClock &clock) {
                SignOutIntent::mark(SignOutSource::refreshFailed401);
                clock.advance(10s + 1us);
            },
            SignOutSource::unknown },
        { "a second mark replaces the first and restarts the window",
            [](ManualClock &clock) {
                SignOutIntent::mark(SignOutSource::accountGone410);
                clock.advance(8s);
                // When read, the first mark is 16 s old and this one 8 s, so an answer other than
                // unknown needs the window to restart here.
                SignOutIntent::mark(SignOutSource::staleSessionDiscarded);
                clock.advance(8s);
            },
            SignOutSource::staleSessionDiscarded },
        { "cleared",
            [](ManualClock &) {
                SignOutIntent::mark(SignOutSource::explicitLogout);
                SignOutIntent::clear();
            },
            SignOutSource::unknown },
        { "the wall clock set back does not revive an old reason",
            [](ManualClock &clock) {
                SignOutIntent::mark(SignOutSource::explicitLogout);
                clock.advance(11s);
                // Now lies 59 min 49 s before the mark, so the reason's age by this clock is
                // negative and must not pass as recent.
                clock.setNow(clock.now() - 1h);
            },
            SignOutSource::unknown },
    };
    for (const auto &c : cases) {
        ManualClock clock;
        tavoni::time::setClock(&clock);
        SignOutIntent::clear();
        c.given(clock);
        EXPECT_EQ(SignOutIntent::recentSourceOrUnknown(), c.expected) << c.name;
        SignOutIntent::clear();
        // The clock is a local of this iteration, so its pointer is withdrawn before it goes out
        // of scope.
        tavoni::time::setClock(nullptr);
    }
}

} // namespace
