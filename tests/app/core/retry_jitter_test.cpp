/*
 * Checks the lengthening of a retry delay in two ways: exact results with the random draw pinned,
 * then a thousand draws from the process generator, where just the bounds can be asserted.
 */
#include "app/core/retry_jitter.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using tavoni::withRetryJitter;

struct JitterCase
{
    microseconds d;
    double r;
    microseconds expected;
};

TEST(WithRetryJitter, AddsUpToHalfTheDurationFlooredToWholeMicroseconds)
{
    // The extra is half the duration times r, floored: 3 µs at r = 0.999999 gives 1.4999985, so 1
    // µs is added and 4 µs comes out. Zero and negative durations come back unchanged.
    const JitterCase cases[] = {
        { 0us, 0.999999, 0us },
        { -5s, 0.999999, -5s },
        { 1us, 0.999999, 1us }, // the extra floors to nothing
        { 3us, 0.999999, 4us },
        { 10s, 0.0, 10s },
        { 10s, 0.5, 12500ms },
        { 10s, 0.999999, 10s + 4999995us },
    };
    for (const auto &c : cases) {
        tavoni::test::FixedJitter random(c.r);
        EXPECT_EQ(withRetryJitter(c.d), c.expected) << c.d.count() << " µs with r = " << c.r;
    }
}

TEST(WithRetryJitter, StaysWithinItsBoundsWithTheProcessGenerator)
{
    for (int i = 0; i < 1000; ++i) {
        const microseconds j = withRetryJitter(10s);
        ASSERT_GE(j, 10s);
        ASSERT_LT(j, 15s);
    }
}

} // namespace
