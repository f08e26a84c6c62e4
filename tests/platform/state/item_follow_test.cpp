/*
 * Tests how an item follows a notifier: attaching, hearing changes, moving to another instance,
 * and what happens when no run is found or a refresh throws. The fixture has one container serve
 * one engine and gathers log lines and reported errors in lists the tests compare. A test attaches
 * a follow to a plain QObject and then drives the notifier through it. Draining events is what
 * lets an unwatched instance go.
 */
#include "platform/state/item_follow.h"

#include "platform/log/log.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "tests/platform/state/counter_notifier.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <stdexcept>

namespace tavoni::state {
namespace {

using tavoni::test::drainEvents;
using test::CounterNotifier;

const Provider<CounterNotifier> followedCounter { "follow.plain", Lifetime::AutoDispose,
    [](Ref &ref) { return new CounterNotifier(ref, 0); } };
// The start state is the key's length, so the state alone tells which key an instance belongs to:
// "ab" starts at 2, "abc" at 3.
const Family<CounterNotifier, QString> followedByName { "follow.byName", Lifetime::AutoDispose,
    [](Ref &ref, const QString &name) { return new CounterNotifier(ref, name.size()); } };

const QString kTag = QStringLiteral("[Item] ");

class ItemFollowTest : public ::testing::Test
{
protected:
    ItemFollowTest()
    {
        ProviderHandle::serve(engine, container);
        log::setSink([this](const QString &line) { logged << line; });
        async::setErrorSink([this](const QString &tag, const QString &message) { reported << tag + message; });
    }
    ~ItemFollowTest() override
    {
        // Both sinks capture this and write to the lists, so they are cleared here, while those
        // members still exist.
        async::setErrorSink({});
        log::setSink({});
    }

    Container container;
    QQmlEngine engine;
    QStringList logged;
    QStringList reported;
};

TEST_F(ItemFollowTest, AnItemInARunHearsEachChangeAndFollowsTheInstanceThatReplacesItsOwn)
{
    // The engine as parent ties the item to the container; the parentless item further down finds
    // no run.
    QObject item(&engine);
    ItemFollow<CounterNotifier> follow;
    QList<int> heard;

    ASSERT_TRUE(follow.attach(
        &item, kTag, followedCounter, &CounterNotifier::stateChanged, [&] { heard << follow.get()->state(); }));
    EXPECT_EQ(follow.run(), &container);
    EXPECT_TRUE(heard.isEmpty()) << "the item refreshes itself once it has attached";
    follow->increment();
    EXPECT_EQ(heard, (QList<int> { 1 }));

    // A QPointer turns null when its object is deleted, so a replacement placed at the same
    // address cannot be mistaken for the old one.
    QPointer<CounterNotifier> first = follow.get();
    container.invalidate(followedCounter);
    drainEvents();
    ASSERT_TRUE(follow.get());
    EXPECT_NE(follow.get(), first.data());
    follow->increment();
    // The first 1 is the old instance's increment, 0 is the refresh upon replacement, and the last
    // 1 is the new instance's increment.
    EXPECT_EQ(heard, (QList<int> { 1, 0, 1 })) << "the new instance is heard, once per change";
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(ItemFollowTest, AttachingAgainUnderAnotherKeyLeavesTheLastInstance)
{
    QObject item(&engine);
    ItemFollow<CounterNotifier> follow;
    int heard = 0;
    const auto count = [&] { ++heard; };

    ASSERT_TRUE(
        follow.attach(&item, kTag, followedByName, QStringLiteral("ab"), &CounterNotifier::stateChanged, count));
    QPointer<CounterNotifier> first = follow.get();
    ASSERT_TRUE(
        follow.attach(&item, kTag, followedByName, QStringLiteral("abc"), &CounterNotifier::stateChanged, count));
    EXPECT_EQ(follow->state(), 3);
    drainEvents();
    EXPECT_FALSE(first) << "nobody listens to the first key any more";
    follow->increment();
    // Neither attaching nor moving between keys calls back, so only the one increment is counted.
    EXPECT_EQ(heard, 1);
}

TEST_F(ItemFollowTest, AnItemNoRunServesIsSaidOnceInTheLogAndFollowsNothing)
{
    QObject item;
    ItemFollow<CounterNotifier> follow;
    int heard = 0;

    EXPECT_FALSE(follow.attach(&item, kTag, followedCounter, &CounterNotifier::stateChanged, [&] { ++heard; }));
    EXPECT_FALSE(follow.attach(&item, kTag, followedCounter, &CounterNotifier::stateChanged, [&] { ++heard; }));

    EXPECT_EQ(logged, QStringList { "[Item] no run serves this item" });
    EXPECT_EQ(follow.get(), nullptr);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(runServingItem(&item, kTag), nullptr);
    // The direct call logs again for the same item and tag, so the silence on the second attach
    // belongs to the follow.
    EXPECT_EQ(logged.size(), 2);
}

TEST_F(ItemFollowTest, AFailingRefreshIsReportedUnderTheItemsTagAndTheItemKeepsFollowing)
{
    QObject item(&engine);
    ItemFollow<CounterNotifier> follow;
    QList<int> heard;
    const auto refresh = [&] {
        const int state = follow.get()->state();
        // Thrown before the append, so of the states 1 and 2 only 2 is recorded. An exception
        // escaping through the signal would end the test at the first increment.
        if (state == 1)
            throw std::runtime_error("refresh failed");
        heard << state;
    };

    ASSERT_TRUE(follow.attach(&item, kTag, followedCounter, &CounterNotifier::stateChanged, refresh));
    follow->increment();
    follow->increment();

    EXPECT_EQ(heard, (QList<int> { 2 }));
    EXPECT_EQ(reported, QStringList { "[Item] refresh failed" });
}

} // namespace
} // namespace tavoni::state
