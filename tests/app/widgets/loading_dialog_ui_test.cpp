/*
 * Runs tasks behind the loading dialog and checks what the caller, the page and the log get to
 * see. The screen is tied to the router's top page, so dialogs opening and closing show up in
 * `coverEvents`, while log lines land in `logLines`. A test starts `runWithLoadingDialog`, ends
 * the task through a promise or lets a limit pass by advancing `time`, and then spins the event
 * loop until the future has finished. Limits are thus reached without waiting for them in real
 * time.
 */
#include "app/widgets/app_dialog.h"
#include "app/widgets/loading_dialog.h"
#include "platform/log/log.h"
#include "platform/router/router.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <QPointer>

#include <chrono>
#include <stdexcept>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::spinUntil;

// One route and a not-found page, both with empty URLs: the router is here for its page object,
// while the visible screen is loaded by the fixture.
router::RouterConfig oneScreen()
{
    router::RouterConfig config;
    config.routes = { router::Route { QStringLiteral("/home"), QStringLiteral("home"), QUrl() } };
    config.notFound = router::Route { QString(), QStringLiteral("notFound"), QUrl() };
    config.initialLocation = QStringLiteral("/home");
    return config;
}

// A screen that is the router's top page, so the page hears when a surface lies over it.
class LoadingDialogUiTest : public test::WidgetWindow
{
public:
    LoadingDialogUiTest()
    {
        load("Item { objectName: \"screen\"; anchors.fill: parent; property var route }");
        // Hands the router's page to the screen, through which a dialog shown over that screen can
        // find the page it covers.
        screen()->setProperty("route", QVariant::fromValue<QObject *>(page()));
        log::setSink([this](const QString &line) { logLines << line; });
        QObject::connect(&router, &router::Router::pageCovered, [this] { coverEvents << "covered"; });
        QObject::connect(&router, &router::Router::pageUncovered, [this] { coverEvents << "uncovered"; });
    }
    // The sink captures `this`, so it is taken out before `logLines` is destroyed.
    ~LoadingDialogUiTest() override { log::setSink({}); }

    QQuickItem *screen() const { return find("screen"); }
    router::RoutePage *page() const { return router.top(); }

    /// The spinner of the open loading dialog, once it has opened.
    QPointer<QQuickItem> shownSpinner() { return openedPopupItem("loadingDialogSpinner"); }

    // True once the future has finished, with a value or with an error. Tests assert it before
    // they read the result.
    template<typename T> bool settled(const async::Future<T> &future)
    {
        return spinUntil([&] { return future.isFinished(); });
    }

    async::ManualTime time;
    router::Router router { oneScreen() };
    QStringList logLines;
    QStringList coverEvents;
};

// Whatever the task does, the spinner goes away and the page is uncovered; meanwhile it covers the page and the
// barrier, Escape and the back key leave it open.
TEST_F(LoadingDialogUiTest, TheDialogCoversThePageUntilTheTaskEndsInEveryOutcome)
{
    enum class Outcome { value, failure, throwsAtOnce, timeout };
    struct Case
    {
        const char *name;
        Outcome outcome;
        const char *error; // empty for a value
    } cases[] = {
        { "value", Outcome::value, "" },
        { "failure", Outcome::failure, "server said no" },
        { "throws while starting", Outcome::throwsAtOnce, "bad link" },
        { "time limit passes", Outcome::timeout, "timed out" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        async::Promise<int> work;
        const async::Future<int> run = runWithLoadingDialog<int>(
            screen(),
            [&]() -> async::Future<int> {
                if (c.outcome == Outcome::throwsAtOnce)
                    throw std::runtime_error("bad link");
                return work.future();
            },
            35s);
        QPointer<QQuickItem> spinner;
        // A task that throws while starting can end the run before a spinner could be caught, so
        // this row does not look for one. `spinner` stays null, and the check for its removal
        // below rests on the search by name.
        if (c.outcome != Outcome::throwsAtOnce) {
            spinner = shownSpinner();
            ASSERT_TRUE(spinner);
            EXPECT_TRUE(page()->isCovered());

            click(QPoint(5, 5));
            press(Qt::Key_Escape);
            press(Qt::Key_Back);
            drainEvents();
            // The pointer is tested first because a dialog that did close would have taken the
            // spinner with it.
            EXPECT_TRUE(spinner && spinner->isVisible()) << "only the run closes it";
        }

        switch (c.outcome) {
        case Outcome::value:
            // One second short of the 35 s limit, so the value still has to reach the caller.
            time.advance(34s);
            work.setValue(7);
            break;
        case Outcome::failure:
            work.setException(std::make_exception_ptr(std::runtime_error("server said no")));
            break;
        case Outcome::throwsAtOnce:
            break;
        case Outcome::timeout:
            // The promise is left unfulfilled; reaching the limit is all that ends this run.
            time.advance(35s);
            break;
        }
        ASSERT_TRUE(settled(run));
        if (*c.error) {
            try {
                run.result();
                ADD_FAILURE() << "expected the failure to reach the caller";
            } catch (const std::exception &e) {
                EXPECT_STREQ(e.what(), c.error);
                // Checks both directions: the time-out row must give a `TimeoutError`, and the
                // other failures must not.
                EXPECT_EQ(c.outcome == Outcome::timeout, dynamic_cast<const async::TimeoutError *>(&e) != nullptr);
            }
        } else {
            EXPECT_EQ(run.result(), 7);
        }
        EXPECT_TRUE(spinUntil([&] { return !spinner && !findInWindow("loadingDialogSpinner"); }))
            << "the dialog is gone";
        EXPECT_FALSE(page()->isCovered());
        // One pair in each row, also when the task throws at once: the dialog has covered the page
        // even then. The list is cleared so that the next row counts from nothing.
        EXPECT_EQ(coverEvents, (QStringList { "covered", "uncovered" }));
        coverEvents.clear();
    }
}

// A dialog opened over the spinner (by the task, say) belongs to someone else: the run closes its own dialog only.
TEST_F(LoadingDialogUiTest, TheRunClosesItsOwnDialogNotTheOneOnTop)
{
    async::Promise<int> work;
    const async::Future<int> run = runWithLoadingDialog<int>(
        screen(), [&] { return work.future(); }, 30s);
    QPointer<QQuickItem> spinner = shownSpinner();
    ASSERT_TRUE(spinner);
    const async::Future<QVariant> question = AppDialog::show(screen(), QStringLiteral("계속할까요?"),
        { AppDialogAction::closing(QStringLiteral("확인"), 1, AppDialogActionVariant::Primary) });
    QPointer<QQuickItem> confirm = openedPopupItem("dialogAction0");
    ASSERT_TRUE(confirm);

    // The task ends while the question lies on top, so closing whichever dialog is topmost would
    // take the wrong one.
    work.setValue(3);
    ASSERT_TRUE(settled(run));
    EXPECT_TRUE(spinUntil([&] { return !spinner; }));
    // This wait is expected to run out: it gives a wrongly closed dialog a full second to show
    // itself.
    EXPECT_FALSE(spinUntil([&] { return question.isFinished(); }, 1s)) << "the other dialog stays open";
    EXPECT_TRUE(confirm && confirm->isVisible());
    EXPECT_TRUE(page()->isCovered()) << "the other dialog still lies over the page";

    click(confirm);
    ASSERT_TRUE(settled(question));
    EXPECT_FALSE(page()->isCovered());
}

// The after-committed stage follows the task's own success, whether or not the caller was still waiting for it.
TEST_F(LoadingDialogUiTest, TheAfterCommittedStageRunsOnceTheTaskSucceedsEvenAfterTheLimit)
{
    struct Case
    {
        const char *name;
        std::chrono::seconds finishAfter;
        bool succeeds;
        bool callerTimesOut;
        // The limit is 45 s, so finishing after 10 s is in time and after 60 s is late. In
        // "success after the limit" the caller gets its time-out first, and the stage still runs
        // once when the value arrives.
        bool stageRuns;
    } cases[] = {
        { "success in time", 10s, true, false, true },
        { "success after the limit", 60s, true, true, true },
        { "failure in time", 10s, false, false, false },
        { "failure after the limit", 60s, false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        async::Promise<QString> work;
        int stageRuns = 0;
        AfterCommittedStage stage { [&] {
                                       ++stageRuns;
                                       return async::Future<void>::ready();
                                   },
            32s };
        const async::Future<QString> run = runWithLoadingDialog<QString>(
            screen(), [&] { return work.future(); }, 45s, stage);
        QPointer<QQuickItem> spinner = shownSpinner();

        // The clock moves before the promise is settled, so in the 60 s rows the limit passes
        // while the task is still pending.
        time.advance(c.finishAfter);
        if (c.callerTimesOut) {
            ASSERT_TRUE(settled(run));
            EXPECT_TRUE(run.hasFailed());
            EXPECT_TRUE(spinUntil([&] { return !spinner; })) << "closed at the limit, before the task ends";
        }
        if (c.succeeds)
            work.setValue(QStringLiteral("lecture-9"));
        else
            work.setException(std::make_exception_ptr(std::runtime_error("rejected")));
        ASSERT_TRUE(settled(run));
        // Lets queued work run before the count is read, so that a stage started late, or started
        // twice, is included.
        drainEvents();

        EXPECT_EQ(stageRuns, c.stageRuns ? 1 : 0);
        // Rows that timed out had their failure checked above; here the outcome must be the task's
        // own.
        if (!c.callerTimesOut) {
            EXPECT_EQ(run.hasFailed(), !c.succeeds);
        }
        EXPECT_TRUE(spinUntil([&] { return !spinner; }));
        // A rejected task is no failure of the stage, so nothing may be logged in any row.
        EXPECT_TRUE(logLines.isEmpty()) << logLines.join('\n').toStdString();
    }
}

// The stage's own failures, a time-out included, are logged and never reach the caller.
TEST_F(LoadingDialogUiTest, AFailingOrLateStageIsLoggedAndSwallowed)
{
    // Declared outside the loop and not fulfilled, so the stage that returns its future can end by
    // its limit alone.
    async::Promise<void> neverEnds;
    struct Case
    {
        const char *name;
        std::function<async::Future<void>()> callback;
        QString logged;
    } cases[] = {
        { "fails", [] { return async::Future<void>::failed(std::make_exception_ptr(std::runtime_error("no folder"))); },
            QStringLiteral("[runWithLoadingDialog] 뒷정리 실패(삼킨다): no folder") },
        { "throws while starting", []() -> async::Future<void> { throw std::runtime_error("bad state"); },
            QStringLiteral("[runWithLoadingDialog] 뒷정리 실패(삼킨다): bad state") },
        { "outlasts its limit", [&] { return neverEnds.future(); },
            QStringLiteral("[runWithLoadingDialog] 뒷정리 실패(삼킨다): timed out") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        // The task is ready at once with 5, which leaves the stage as the one thing that differs
        // between the rows.
        const async::Future<int> run = runWithLoadingDialog<int>(
            screen(), [] { return async::Future<int>::ready(5); }, 45s, AfterCommittedStage { c.callback, 32s });
        // The clock has not moved yet, so the caller has its value without waiting for a stage
        // that is still pending.
        ASSERT_TRUE(settled(run));
        EXPECT_EQ(run.result(), 5);
        drainEvents();
        // Reaches the stage's own 32 s limit, which the last row needs. The other two stages fail
        // without it.
        time.advance(32s);
        EXPECT_TRUE(spinUntil([&] { return !logLines.isEmpty(); }));
        // Compares the whole list, so each failure has to be logged exactly once, with the text of
        // its error at the end.
        EXPECT_EQ(logLines, QStringList { c.logged });
    }
}

} // namespace
} // namespace tavoni
