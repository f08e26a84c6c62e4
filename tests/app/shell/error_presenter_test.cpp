/*
 * Shows bars through ErrorPresenter and checks what the snack bar host has on screen, for how
 * long, and why a bar went away. The fixture writes down each change of the host in order, so a
 * test can see the gap between two bars as well as the bars themselves. Time moves only when a
 * test advances it, which makes the expiry limits exact to the millisecond.
 */
#include "app/shell/error_presenter.h"
#include "tests/support/served_container.h"

#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

class ErrorPresenterTest : public ::testing::Test
{
protected:
    ErrorPresenterTest()
    {
        // The signal also comes when a bar goes away, which is recorded as "(none)".
        QObject::connect(&host(), &SnackBarHost::barChanged, &observer,
            [this] { seen << (host().visible() ? host().message() : QStringLiteral("(none)")); });
    }
    // Takes down a bar that a test left up while the container and the manual time still exist.
    void TearDown() override { host().hideCurrent(); }

    SnackBarHost &host() { return *run.container.read(snackBarHostProvider); }

    // Declared before the container, so manual time is in place when the container is built and
    // goes after it.
    async::ManualTime time;
    test::ServedContainer run;
    QObject &screen = *run.screen; // the calling screen, still mounted
    QObject observer;
    QStringList seen; // what the host showed, in order
};

TEST_F(ErrorPresenterTest, ANewBarHidesTheShownOneFirst)
{
    ErrorPresenter::show(&screen, QStringLiteral("첫 번째"));
    ErrorPresenter::show(&screen, QStringLiteral("두 번째"));

    // The "(none)" in the middle proves that the first bar was closed and not just given a new
    // text.
    EXPECT_EQ(seen, QStringList({ "첫 번째", "(none)", "두 번째" }));
    EXPECT_EQ(host().kind(), SnackBarHost::Kind::Error);
}

TEST_F(ErrorPresenterTest, ABarWithAnActionStaysUntilPressedAndCallsBackOnce)
{
    int pressed = 0;
    ErrorPresenter::show(
        &screen, QStringLiteral("업로드하지 못했어요"), QStringLiteral("다시 시도"), [&] { ++pressed; });
    // Far beyond the 4 seconds after which an error bar without an action goes.
    time.advance(10min);
    ASSERT_TRUE(host().visible());
    EXPECT_EQ(host().actionLabel(), QStringLiteral("다시 시도"));

    host().pressAction();
    // The first press has closed the bar, so this one finds nothing to press and the count stays
    // at 1.
    host().pressAction();
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(host().visible());
}

TEST_F(ErrorPresenterTest, ADismissedBarWithAnActionGoesWithoutCallingBack)
{
    int pressed = 0;
    ErrorPresenter::show(&screen, QStringLiteral("실패"), QStringLiteral("다시 시도"), [&] { ++pressed; });
    host().dismiss();
    EXPECT_FALSE(host().visible());
    EXPECT_EQ(pressed, 0);
}

TEST_F(ErrorPresenterTest, BarsWithoutActionGoByThemselves)
{
    // The label makes the action, not the callback: with a callback alone the bar still expires
    // after 4 seconds, and the callback must not run.
    const struct
    {
        const char *name;
        std::function<void()> show;
        std::chrono::microseconds shownFor;
    } cases[] = {
        { "error", [this] { ErrorPresenter::show(&screen, QStringLiteral("실패")); }, 4s },
        { "error with a callback but no label",
            [this] { ErrorPresenter::show(&screen, QStringLiteral("실패"), std::nullopt, [] { FAIL(); }); }, 4s },
        { "success", [this] { ErrorPresenter::showSuccess(&screen, QStringLiteral("저장했어요")); }, 2s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        EXPECT_EQ(host().actionLabel(), QString());
        // Checks both sides of the limit: a success bar is still up at 1999 ms and gone at 2000
        // ms. Each case ends with an empty host for the next one.
        time.advance(c.shownFor - 1ms);
        EXPECT_TRUE(host().visible());
        time.advance(1ms);
        EXPECT_FALSE(host().visible());
    }
}

TEST_F(ErrorPresenterTest, AQueuedBarFollowsTheShownOneInsteadOfReplacingIt)
{
    ErrorPresenter::enqueue(&screen, QStringLiteral("만들고 있어요"), SnackBarHost::Kind::Success);
    ErrorPresenter::enqueue(&screen, QStringLiteral("만들지 못했어요"));
    ErrorPresenter::enqueue(&screen, QStringLiteral("세 번째"));
    EXPECT_EQ(seen, QStringList({ "만들고 있어요" })) << "the first comes on at once, the others wait";

    // 3900 ms and then 100 ms make the full 4 seconds. A queued success bar gets that time too,
    // not the 2 seconds of showSuccess.
    time.advance(3900ms);
    EXPECT_EQ(host().message(), QStringLiteral("만들고 있어요"));
    time.advance(100ms);
    EXPECT_EQ(seen, QStringList({ "만들고 있어요", "(none)", "만들지 못했어요" })) << "after its 4 seconds";
    EXPECT_EQ(host().kind(), SnackBarHost::Kind::Error);

    host().dismiss();
    EXPECT_EQ(host().message(), QStringLiteral("세 번째")) << "a dismissed bar lets the next one on too";
    time.advance(4s);
    EXPECT_FALSE(host().visible());

    // A bar shown straight away still replaces; the queue then waits for it.
    ErrorPresenter::enqueue(&screen, QStringLiteral("가"));
    ErrorPresenter::enqueue(&screen, QStringLiteral("나"));
    ErrorPresenter::show(&screen, QStringLiteral("다"));
    EXPECT_EQ(host().message(), QStringLiteral("다"));
    // The replacing bar gets its own 4 seconds before the queue moves on. The bar it replaced does
    // not come back.
    time.advance(4s);
    EXPECT_EQ(host().message(), QStringLiteral("나"));
}

TEST_F(ErrorPresenterTest, ASuccessControllerTellsWhyItsBarClosed)
{
    const auto first = ErrorPresenter::showSuccess(&screen, QStringLiteral("첫 번째"));
    const auto second = ErrorPresenter::showSuccess(&screen, QStringLiteral("두 번째"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(host().kind(), SnackBarHost::Kind::Success);
    // No time passed between the two calls, so 2 seconds is the whole life of the second bar. The
    // first was closed by the second, hence hide and not timeout.
    time.advance(2s);

    ASSERT_TRUE(first->closed().isFinished());
    EXPECT_EQ(first->closed().result(), SnackBarClosedReason::hide);
    ASSERT_TRUE(second->closed().isFinished());
    EXPECT_EQ(second->closed().result(), SnackBarClosedReason::timeout);

    const auto third = ErrorPresenter::showSuccess(&screen, QStringLiteral("세 번째"));
    first->close(); // long gone: must not touch the bar on screen
    EXPECT_TRUE(host().visible());
    third->close();
    EXPECT_FALSE(host().visible());
    EXPECT_EQ(third->closed().result(), SnackBarClosedReason::hide);
}

TEST_F(ErrorPresenterTest, AScreenThatIsGoneShowsNothing)
{
    // QPointer turns null when its object is deleted, so the presenter is handed a null screen.
    QPointer<QObject> gone = new QObject;
    delete gone.data();

    ErrorPresenter::show(gone, QStringLiteral("실패"), QStringLiteral("다시 시도"), [] {});
    // Without a screen there is no bar, and so no controller to return.
    EXPECT_FALSE(ErrorPresenter::showSuccess(gone, QStringLiteral("저장했어요")).has_value());
    EXPECT_TRUE(seen.isEmpty());
}

} // namespace
} // namespace tavoni
