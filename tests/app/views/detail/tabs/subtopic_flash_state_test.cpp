/*
 * Checks the flash state on a manual clock: which key is lit, which is pressed, and when each
 * ends. A trigger replaces what was there before it, and its timers end the press after 200 ms and
 * the light after 450 ms. The tests step to one millisecond before a limit and then onto it.
 */
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "tests/doubles/manual_timers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// What a target with `key` shows.
struct Look
{
    bool lit;
    bool pressed;
    bool tap;
    friend bool operator==(const Look &, const Look &) = default;
};

Look lookOf(const SubtopicFlashState &flash, const QString &key)
{
    // The state has one kind for the key that is lit, so the tap look counts only when this target
    // is that key.
    const bool lit = flash.key() == QVariant(key);
    return { lit, flash.pressedKey() == QVariant(key), lit && flash.kind() == SubtopicFlashKind::tap };
}

// GoogleTest finds this by the namespace of Look and prints the three flags when a comparison
// fails.
void PrintTo(const Look &look, std::ostream *os)
{
    *os << "{lit " << look.lit << ", pressed " << look.pressed << ", tap " << look.tap << "}";
}

class SubtopicFlashStateTest : public ::testing::Test
{
protected:
    // Declared before `flash`, so it is destroyed after it and the timers never outlive their
    // clock.
    async::ManualTime time;
    SubtopicFlashState flash;
};

TEST_F(SubtopicFlashStateTest, ASecondTapReplacesTheFirstAtOnceAndRunsItsOwnTimers)
{
    const QString first = QStringLiteral("0#1");
    const QString second = QStringLiteral("0#2");
    flash.trigger(first, SubtopicFlashKind::tap);
    EXPECT_EQ(lookOf(flash, first), (Look { true, true, true }));

    time.advance(100ms);
    flash.trigger(second, SubtopicFlashKind::tap);
    EXPECT_EQ(lookOf(flash, first), (Look { false, false, false })) << "the first went off at once";
    EXPECT_EQ(lookOf(flash, second), (Look { true, true, true }));

    // The first tap's timers would fire at 200 and 450 ms from its start: they must change nothing.
    time.advance(199ms);
    EXPECT_EQ(lookOf(flash, second), (Look { true, true, true })) << "still pressed at 199 ms";
    time.advance(1ms);
    EXPECT_EQ(lookOf(flash, second), (Look { true, false, true })) << "unpressed at 200 ms, still lit";
    // This step ends 549 ms after the first tap, past its 450 ms limit, so a leftover timer would
    // have put the second out.
    time.advance(249ms);
    EXPECT_EQ(lookOf(flash, second), (Look { true, false, true })) << "still lit at 449 ms";
    time.advance(1ms);
    EXPECT_EQ(lookOf(flash, second), (Look { false, false, false })) << "off at 450 ms";
    EXPECT_EQ(time.timers.pendingCount(), 0);
}

TEST_F(SubtopicFlashStateTest, AnArrivalLightsWithoutEverPressingOrTheTapLook)
{
    const QString key = QStringLiteral("sub:12");
    flash.trigger(key, SubtopicFlashKind::tap);
    // The same key again, so the press can only go because an arrival clears it.
    flash.trigger(key, SubtopicFlashKind::arrival);
    EXPECT_EQ(lookOf(flash, key), (Look { true, false, false })) << "an arrival over a tap drops the press";
    time.advance(449ms);
    EXPECT_EQ(lookOf(flash, key), (Look { true, false, false }));
    time.advance(1ms);
    EXPECT_EQ(lookOf(flash, key), (Look { false, false, false }));
}

TEST_F(SubtopicFlashStateTest, AfterDisposeNoTimerChangesTheStateAgain)
{
    int changes = 0;
    QObject::connect(&flash, &SubtopicFlashState::changed, [&changes] { ++changes; });
    flash.trigger(QStringLiteral("1#0"), SubtopicFlashKind::tap);
    flash.dispose();
    time.advance(1s);
    // The one change is the trigger: it signals once for key, kind and press together, and
    // dispose() adds none.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(time.timers.pendingCount(), 0);

    {
        // No dispose() here: leaving the scope has to cancel the timers through the destructor.
        SubtopicFlashState owned;
        owned.trigger(QStringLiteral("1#0"), SubtopicFlashKind::tap);
    }
    EXPECT_EQ(time.timers.pendingCount(), 0) << "a state that goes takes its timers with it";
}

} // namespace
} // namespace tavoni
