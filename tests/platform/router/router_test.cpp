/*
 * Drives a router over a small set of routes and checks what its page stack, its location text and
 * its signals say after each move. Tests build a router from givenConfig(), move it with go, push,
 * pop, back or refresh, and compare namesOf() with the expected pages, listed bottom first. A push
 * also returns a future, which finishes when its page leaves the stack, whether by a pop, a go or
 * the end of the router. The later tests use a fixture that journals the covered and uncovered
 * signals in the order they arrive.
 */
#include "platform/router/router.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>

namespace tavoni::router {
namespace {

// Pages need a view only to be shown; these tests never show them.
Route route(const char *pattern, const char *name)
{
    return Route { QString::fromUtf8(pattern), QString::fromUtf8(name), QUrl() };
}

// Starts at "/home", which is also where popOrGoHome() leads. An empty redirect leaves locations
// as asked; the tests of redirects pass a callback that often refers to their local variables, so
// those must be declared before the router.
RouterConfig givenConfig(Redirect redirect = {})
{
    RouterConfig config;
    config.routes = { route("/home", "home"), route("/item/:id", "item"), route("/other", "other") };
    config.notFound = route("", "notFound");
    config.initialLocation = QStringLiteral("/home");
    config.homeLocation = QStringLiteral("/home");
    config.redirect = std::move(redirect);
    return config;
}

// The last name is that of the top page, so { "home", "item" } means item lies over home.
QStringList namesOf(const Router &router)
{
    QStringList names;
    for (const RoutePage *page : router.pages())
        names << page->name();
    return names;
}

TEST(Router, GoReplacesTheStackAndPushLaysAPageOnTop)
{
    Router router(givenConfig());
    EXPECT_EQ(router.locationText(), QStringLiteral("/home"));

    // The pattern "/item/:id" takes "7" from the path as a parameter, while "tab=notes" goes to
    // the query and the second argument travels beside the location, absent from its text.
    router.push(QStringLiteral("/item/7?tab=notes"), QStringLiteral("extra value"));
    RoutePage *item = router.top();
    EXPECT_EQ(namesOf(router), (QStringList { "home", "item" }));
    EXPECT_EQ(router.locationText(), QStringLiteral("/item/7?tab=notes"));
    EXPECT_EQ(item->params().value("id"), QVariant("7"));
    EXPECT_EQ(item->query().value("tab"), QVariant("notes"));
    EXPECT_EQ(item->extra(), QVariant("extra value"));

    // A go from [home, item] leaves one page, not three, so there is nothing left to pop.
    router.go(QStringLiteral("/other"));
    EXPECT_EQ(namesOf(router), QStringList { "other" });
    EXPECT_FALSE(router.canPop());
}

TEST(Router, APushedPageHandsItsPopResultToTheCaller)
{
    Router router(givenConfig());
    // Both pushes use the same route, so the stack is [home, item 1, item 2] and each future
    // belongs to its own page, not to the route's name.
    const async::Future<QVariant> first = router.push(QStringLiteral("/item/1"));
    const async::Future<QVariant> second = router.push(QStringLiteral("/item/2"));

    EXPECT_TRUE(router.pop(QStringLiteral("picked")));
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(second.result(), QVariant("picked"));
    EXPECT_FALSE(first.isFinished());

    // The first item is still under way here and is removed without a pop. Its future must finish
    // all the same, or a caller awaiting it would hang; an invalid QVariant tells that no result
    // was chosen.
    router.go(QStringLiteral("/home"));
    ASSERT_TRUE(first.isFinished()) << "a page swept away by go completes without a value";
    EXPECT_FALSE(first.result().isValid());
}

TEST(Router, AnAwaitedPageCompletesWhenTheRouterGoes)
{
    // Held by pointer so that the router can be destroyed while the future lives on and is asked
    // afterwards.
    auto router = std::make_unique<Router>(givenConfig());
    const async::Future<QVariant> result = router->push(QStringLiteral("/other"));
    router.reset();
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().isValid());
}

TEST(Router, TheLastPageIsNeverPopped)
{
    // With one page both kinds of pop answer false and change nothing, so the stack does not
    // become empty.
    Router router(givenConfig());
    EXPECT_FALSE(router.pop());
    EXPECT_FALSE(router.maybePop());
    EXPECT_EQ(namesOf(router), QStringList { "home" });
}

TEST(Router, AGuardedPopLeavesABlockingPageButAForcedPopDoesNot)
{
    Router router(givenConfig());
    const async::Future<QVariant> result = router.push(QStringLiteral("/other"));
    RoutePage *other = router.top();
    // The block counts for maybePop(), which refuses and emits popBlocked; pop() does not ask.
    other->setBlocksPop(true);
    int refused = 0;
    QObject::connect(other, &RoutePage::popBlocked, [&] { ++refused; });

    EXPECT_FALSE(router.maybePop());
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(namesOf(router), (QStringList { "home", "other" }));

    // The page still blocks, yet it leaves, and 42 reaches the future that push() returned.
    EXPECT_TRUE(router.pop(42));
    EXPECT_EQ(namesOf(router), QStringList { "home" });
    EXPECT_EQ(result.result(), QVariant(42));

    router.push(QStringLiteral("/other"));
    EXPECT_TRUE(router.maybePop()) << "a page that does not block leaves on a guarded pop";
}

TEST(Router, TheUsersBackPopsAPageOrTellsTheTopPageThatBlocksUnlessADialogHasIt)
{
    // The first three flags set up the router, and the rest say what back() must return, leave on
    // the stack and report. The answer is true when the press was used, either by popping or by
    // telling a blocking page, and false when the router did nothing with it.
    const struct
    {
        const char *name;
        bool pushed;
        bool blocks;
        bool dialog;
        bool answered;
        QStringList after;
        int heard;
    } cases[] = {
        { "the only page", false, false, false, false, { "home" }, 0 },
        { "the only page with something to close", false, true, false, true, { "home" }, 1 },
        { "a pushed page", true, false, false, true, { "home" }, 0 },
        { "a pushed page with something to close", true, true, false, true, { "home", "other" }, 1 },
        { "a pushed page under a dialog", true, true, true, false, { "home", "other" }, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Router router(givenConfig());
        if (c.pushed)
            router.push(QStringLiteral("/other"));
        RoutePage *top = router.top();
        EXPECT_EQ(top->pushed(), c.pushed);
        top->setBlocksPop(c.blocks);
        int heard = 0;
        QObject::connect(top, &RoutePage::popBlocked, [&] { ++heard; });
        // Here 0 stands for no dialog opened, so the closing step below relies on beginDialog()
        // handing out nonzero numbers.
        const int dialog = c.dialog ? router.beginDialog() : 0;

        // For a blocking page under a dialog, back() gives false, the stack stays [home, other]
        // and popBlocked is not heard: the dialog comes before the page.
        EXPECT_EQ(router.back(), c.answered);
        EXPECT_EQ(namesOf(router), c.after);
        EXPECT_EQ(heard, c.heard);
        if (dialog)
            router.endDialog(dialog);
    }
}

TEST(Router, PopOrGoHomePopsWhenItCanAndOtherwiseGoesHome)
{
    Router router(givenConfig());
    // The go makes "other" the only page and the push lays an item over it. The first call
    // therefore pops back to "other" instead of going home, and the second finds nothing to pop
    // and goes to homeLocation.
    router.go(QStringLiteral("/other"));
    router.push(QStringLiteral("/item/1"));

    router.popOrGoHome();
    EXPECT_EQ(namesOf(router), QStringList { "other" });

    router.popOrGoHome();
    EXPECT_EQ(namesOf(router), QStringList { "home" });
}

TEST(Router, ALocationNoRouteFitsShowsTheNotFoundPageThere)
{
    Router router(givenConfig());
    router.go(QStringLiteral("/nowhere?x=1"));
    EXPECT_EQ(router.top()->name(), QStringLiteral("notFound"));
    // The location keeps what was asked for, query included, although no route matched it.
    EXPECT_EQ(router.locationText(), QStringLiteral("/nowhere?x=1"));
}

TEST(Router, RedirectsChainUpToTheLimitAndALongerChainShowsNotFound)
{
    // "/hop/<n>" redirects to "/hop/<n-1>" until "/hop/0", which redirects to "/other".
    int calls = 0;
    Router router(givenConfig([&](const Location &location) -> std::optional<QString> {
        ++calls;
        if (!location.path().startsWith(QStringLiteral("/hop/")))
            return std::nullopt;
        // The prefix "/hop/" is 5 characters long, so mid(5) of "/hop/3" is "3".
        const int n = location.path().mid(5).toInt();
        return n == 0 ? QStringLiteral("/other") : QStringLiteral("/hop/%1").arg(n - 1);
    }));

    router.go(QStringLiteral("/hop/3")); // 4 redirects in a row
    EXPECT_EQ(router.top()->name(), QStringLiteral("other"));

    router.go(QStringLiteral("/hop/4")); // 5: the limit
    EXPECT_EQ(router.top()->name(), QStringLiteral("other"));

    // The count starts afresh because the initial location and the two earlier moves have called
    // the redirect too.
    calls = 0;
    router.go(QStringLiteral("/hop/5")); // 6: one too many
    EXPECT_EQ(router.top()->name(), QStringLiteral("notFound"));
    EXPECT_EQ(router.locationText(), QStringLiteral("/hop/5"));
    // From "/hop/5" five calls lead down to "/hop/0" and the sixth answers "/other". That sixth
    // redirect is over the limit, so it is not followed, and the page shown keeps the location
    // first asked for.
    EXPECT_EQ(calls, 6);
}

TEST(Router, ARedirectToTheAskedLocationStays)
{
    // The callback answers every location with itself. If that counted as a redirect, the chain
    // would run into the limit and show notFound.
    Router router(givenConfig([](const Location &location) { return location.toString(); }));
    router.go(QStringLiteral("/other"));
    EXPECT_EQ(router.top()->name(), QStringLiteral("other"));
}

TEST(Router, PushAndTheInitialLocationPassTheRedirect)
{
    bool signedIn = false;
    Router router(givenConfig([&](const Location &location) -> std::optional<QString> {
        // Letting "/other" through ends the chain; without the exception it would be sent to
        // itself.
        if (!signedIn && location.path() != QStringLiteral("/other"))
            return QStringLiteral("/other");
        return std::nullopt;
    }));
    EXPECT_EQ(namesOf(router), QStringList { "other" });

    // The pushed location is redirected as well, and its target is laid on top even though the
    // same route is already below.
    router.push(QStringLiteral("/item/3"));
    EXPECT_EQ(namesOf(router), (QStringList { "other", "other" }));
}

TEST(Router, RefreshMovesOnlyWhenTheRedirectNowSaysSo)
{
    bool allowed = true;
    Router router(givenConfig([&](const Location &location) -> std::optional<QString> {
        if (!allowed && location.path() != QStringLiteral("/other"))
            return QStringLiteral("/other");
        return std::nullopt;
    }));
    router.push(QStringLiteral("/item/1"), QStringLiteral("kept"));
    // The QPointer turns null if the page is deleted, so the comparison after the refresh shows
    // that the very same page stayed, not a new one with the same name.
    QPointer<RoutePage> item = router.top();

    router.refresh();
    EXPECT_EQ(namesOf(router), (QStringList { "home", "item" })) << "nothing moved, the stack stays";
    EXPECT_EQ(router.top(), item.data());

    // The callback reads this flag by reference, so its answer changes without a navigation;
    // refresh() asks it again, and a new target replaces the whole stack.
    allowed = false;
    router.refresh();
    EXPECT_EQ(namesOf(router), QStringList { "other" });
}

// Connects once the router is already built, so its first page leaves no event and a test sees
// only what it causes itself.
class RouterCoverage : public ::testing::Test
{
protected:
    RouterCoverage()
    {
        QObject::connect(&router, &Router::pageCovered, [this](RoutePage *p) { events << "covered " + p->name(); });
        QObject::connect(&router, &Router::pageUncovered, [this](RoutePage *p) { events << "uncovered " + p->name(); });
    }

    Router router { givenConfig() };
    QStringList events;
};

TEST_F(RouterCoverage, APushCoversThePageBelowAndAPopUncoversIt)
{
    RoutePage *home = router.top();
    router.push(QStringLiteral("/item/1"));
    RoutePage *item = router.top();
    EXPECT_TRUE(home->isCovered());
    EXPECT_FALSE(home->isCurrent());
    EXPECT_FALSE(item->isCovered());
    EXPECT_TRUE(item->isCurrent());

    router.pop();
    EXPECT_FALSE(home->isCovered());
    EXPECT_TRUE(home->isCurrent());
    EXPECT_EQ(events, (QStringList { "covered home", "uncovered home" }));
}

TEST_F(RouterCoverage, ADialogCoversTheTopPageUntilTheLastDialogCloses)
{
    RoutePage *home = router.top();
    {
        DialogCover first = router.coverWithDialog();
        const int second = router.beginDialog();
        EXPECT_TRUE(home->isCovered());
        EXPECT_TRUE(home->isCurrent()) << "a dialog covers the page but leaves it current";

        router.endDialog(second);
        // Ending the same dialog again must not count twice, or it would lift the cover that the
        // first dialog still holds.
        router.endDialog(second);
        EXPECT_TRUE(home->isCovered());
    }
    EXPECT_FALSE(home->isCovered());
    EXPECT_EQ(events, (QStringList { "covered home", "uncovered home" }));
}

TEST_F(RouterCoverage, APagePushedUnderAnOpenDialogStartsCovered)
{
    DialogCover dialog = router.coverWithDialog();
    // The home page is already covered by the dialog, so the push reports nothing for it, and the
    // new page starts covered without a signal of its own.
    router.push(QStringLiteral("/other"));
    EXPECT_TRUE(router.top()->isCovered());

    // Only the top page is uncovered: home now lies under another page and stays covered.
    dialog.release();
    EXPECT_FALSE(router.top()->isCovered());
    EXPECT_EQ(events, (QStringList { "covered home", "uncovered other" }));
}

// A screen that leaves as soon as something covers it replaces the whole stack from inside the report.
TEST_F(RouterCoverage, AListenerThatNavigatesWhileCoverageIsReportedLeavesAConsistentStack)
{
    // The go runs inside the first push, while that push is still reporting. The check for "home"
    // keeps the second push, which covers "other", from navigating again.
    QObject::connect(&router, &Router::pageCovered, [this](RoutePage *page) {
        if (page->name() == QLatin1String("home"))
            router.go(QStringLiteral("/other"));
    });
    router.push(QStringLiteral("/item/1"));
    router.push(QStringLiteral("/item/2"));

    // The first item is swept away by the listener's go, so the item here is the one from the
    // second push.
    EXPECT_EQ(namesOf(router), (QStringList { "other", "item" }));
    EXPECT_TRUE(router.pages().first()->isCovered());
    EXPECT_FALSE(router.top()->isCovered());
    EXPECT_EQ(events, (QStringList { "covered home", "covered other" }))
        << "nothing is told of pages the listener took away";
}

} // namespace
} // namespace tavoni::router
