/*
 * Checks how unseen notices are fetched, shown one after another and marked as seen on the server.
 * A visit waits until the dashboard is in front, looks again at what is still unseen, and shows a
 * notice only if it is still in front. The fixture supplies scripted answers and a fake server,
 * and the tests read back titles shown, notices marked and lines logged. Ids in the seen list
 * stand in the order of marking, which makes the sequence of steps visible.
 */
#include "app/core/account_boundary.h"
#include "app/services/api/api_service.h"
#include "app/views/dashboard/show_app_notices.h"
#include "platform/async/future.h"
#include "platform/log/log.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/signed_in_backend.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using fakebackend::FakeNotice;

/// The dashboard's notice step over the fake backend, with the demo account signed in and a script for its dialogs.
class ShowAppNoticesTest : public ::testing::Test
{
protected:
    ShowAppNoticesTest()
    {
        server.signIn();
        // The sink holds a pointer to the fixture, so the destructor replaces it before the lines
        // it writes to are gone.
        log::setSink([this](const QString &line) { lines << line; });
    }
    ~ShowAppNoticesTest() override { log::setSink({}); }

    void givenNotices(std::initializer_list<FakeNotice> notices)
    {
        for (const FakeNotice &notice : notices)
            routes.addNotice(server.demoUserId, notice);
    }

    /// Runs one dashboard visit's notice step to its end.
    void visit(UntilFront untilFront = [] { return frontNow(); })
    {
        // Each visit builds its own service, so nothing remembered there can hide a notice; what
        // counts as seen comes from the server.
        test::await(showUnseenAppNotices(&dialogs, AppNoticeService(server.api.get()), std::move(untilFront)));
    }

    // Answers at once that the dashboard is in front, for the tests in which it is never covered.
    static QCoro::Task<bool> frontNow() { co_return true; }

    QStringList shownTitles() const
    {
        QStringList titles;
        for (const test::AskedDialog &asked : dialogs.asked())
            titles << asked.title;
        return titles;
    }

    test::SignedInBackend server;
    // Built from the server's parts and therefore declared after it, since members are initialized
    // in order of declaration.
    fakebackend::FakeAccountRoutes routes { server.backend, server.service };
    test::ScriptedScreenDialogs dialogs;
    QStringList lines;
};

TEST_F(ShowAppNoticesTest, ANoticeConfirmedElsewhereWhileAnotherIsOpenIsSkipped)
{
    givenNotices({ { 1, "점검 안내", "새벽에 쉽니다" }, { 2, "새 기능", "요약이 빨라졌어요" },
        { 3, "이벤트", "참여해 주세요" } });
    // Plays another device: while notice 1 is open, notice 2 becomes seen on the server. The flow
    // has to ask again before the next one, or it would show a notice already confirmed.
    dialogs.setWhenAsked([this](const test::AskedDialog &asked) {
        if (asked.title == "점검 안내")
            routes.markNoticeSeen(server.demoUserId, 2);
    });
    dialogs.confirmNext(true);
    dialogs.confirmNext(true);
    visit();

    EXPECT_EQ(shownTitles(), (QStringList { "점검 안내", "이벤트" }));
    EXPECT_EQ(dialogs.asked().first().kind, test::AskedDialog::Kind::notice);
    EXPECT_EQ(dialogs.asked().first().body, "새벽에 쉽니다");
    // 2 was marked while the first dialog was open, 1 on its confirmation, and 3 last.
    EXPECT_EQ(routes.seenNotices(server.demoUserId), (std::vector<long long> { 2, 1, 3 }));
}

TEST_F(ShowAppNoticesTest, ANoticeIsMarkedOnlyAfterConfirmationAndComesBackOtherwise)
{
    givenNotices({ { 5, "점검 안내", "새벽에 쉽니다" } });
    // Closing without confirming leaves the notice unseen, so the next visit shows it again.
    dialogs.confirmNext(false);
    visit();
    EXPECT_TRUE(routes.seenNotices(server.demoUserId).empty());

    dialogs.confirmNext(true);
    visit();
    EXPECT_EQ(shownTitles(), (QStringList { "점검 안내", "점검 안내" }));
    EXPECT_EQ(routes.seenNotices(server.demoUserId), std::vector<long long> { 5 });

    visit();
    EXPECT_EQ(dialogs.asked().size(), 2) << "a seen notice is not fetched again";
}

TEST_F(ShowAppNoticesTest, NothingShowsWhileTheDashboardIsCoveredAndNothingOnceItIsGone)
{
    givenNotices({ { 1, "점검 안내", "새벽에 쉽니다" }, { 2, "새 기능", "요약" } });
    // A deque keeps its existing promises in place as it grows. Each call for the front adds one,
    // so the size tells how often the flow has waited, and the test decides when each wait ends.
    std::deque<async::Promise<bool>> fronts;
    const UntilFront untilFront = [&fronts]() -> QCoro::Task<bool> {
        fronts.emplace_back();
        async::Future<bool> front = fronts.back().future();
        const bool answer = co_await front;
        co_return answer;
    };
    dialogs.confirmNext(true);
    bool done = false;
    // Kept in a named variable because the coroutine reads its captures through the lambda object,
    // which must live until the coroutine ends.
    auto visiting = [&]() -> QCoro::Task<void> {
        QCoro::Task<void> step = showUnseenAppNotices(&dialogs, AppNoticeService(server.api.get()), untilFront);
        co_await std::move(step);
        done = true;
    };
    QCoro::Task<void> running = visiting();

    ASSERT_TRUE(test::spinUntil([&] { return fronts.size() == 1; }));
    // Gives a dialog opened too early the chance to appear before its absence is checked.
    test::drainEvents();
    EXPECT_TRUE(dialogs.asked().isEmpty()) << "the detail screen covers the dashboard";
    fronts.front().setValue(true);
    // The first answer only permits the check for unseen notices. A second wait follows it,
    // because the dashboard may have been covered during the request; the third belongs to the
    // next notice.
    ASSERT_TRUE(test::spinUntil([&] { return fronts.size() == 2; }));
    EXPECT_TRUE(dialogs.asked().isEmpty()) << "in front for the check, covered again after it";
    fronts.back().setValue(true);
    ASSERT_TRUE(test::spinUntil([&] { return fronts.size() == 3; }));
    EXPECT_EQ(shownTitles(), QStringList { "점검 안내" });

    // False means the dashboard is gone, not merely covered, so the visit ends instead of waiting
    // again.
    fronts.back().setValue(false);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(dialogs.asked().size(), 1) << "the dashboard went: the second notice waits for the next visit";
}

TEST_F(ShowAppNoticesTest, FailuresAreLoggedByKindAndEndInTheSafeOutcome)
{
    givenNotices({ { 1, "점검 안내", "새벽에 쉽니다" } });
    server.backend.on("GET", "/api/v1/notices", fakebackend::Reply::json(403, R"({"error":"FORBIDDEN"})"));
    // The refusal must not escape as an exception: the visit ends normally, with no dialog and one
    // log line.
    visit();
    EXPECT_TRUE(dialogs.asked().isEmpty());
    ASSERT_EQ(lines.size(), 1);
    // Only the beginning is fixed, with the failure's kind and status; text after it may vary, as
    // long as it holds no request path.
    EXPECT_TRUE(lines[0].startsWith("[AppNotice] 공지 조회 실패 — 안내창을 띄우지 않는다: badResponse, HTTP 403"))
        << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains("/api/")) << "no address in a log line";
}

} // namespace
} // namespace tavoni
