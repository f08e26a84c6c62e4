/*
 * Checks when a container builds, shares, rebuilds and disposes the objects its providers
 * describe. The providers here make counters that journal their build and disposal, so most tests
 * compare the journal with an expected order. Reading gives an instance without holding it, while
 * a listener or a watching provider holds it; an auto-dispose instance that nobody holds goes when
 * the event loop next runs, which drainEvents() brings about. The journal is global, so the
 * fixture clears it before each test.
 */
#include "platform/state/container.h"

#include "platform/async/spawn.h"
#include "tests/platform/state/counter_notifier.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QScopeGuard>
#include <QStringList>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tavoni::state {
namespace {

using tavoni::test::drainEvents;
using test::CounterNotifier;

// What the providers below did, in order: "build x" and "dispose x".
QStringList journal;
// Read by flakyCounter at each build, so a test can let a factory fail and then recover with the
// same container.
bool flakyThrows = false;

// The name is captured by value because the hook runs long after this call returns. The counter is
// handed over with new, and the container disposes it.
CounterNotifier *makeCounter(Ref &ref, const QString &name, int start = 0)
{
    journal << QStringLiteral("build ") + name;
    ref.onDispose([name] { journal << QStringLiteral("dispose ") + name; });
    return new CounterNotifier(ref, start);
}

const Provider<CounterNotifier> keptCounter { "test.kept", Lifetime::KeepAlive,
    [](Ref &ref) { return makeCounter(ref, "kept"); } };
const Provider<CounterNotifier> autoCounter { "test.auto", Lifetime::AutoDispose,
    [](Ref &ref) { return makeCounter(ref, "auto"); } };
// The watch comes before makeCounter(), so the journal shows "build auto" ahead of "build
// watching". Its state is fixed at build time: over a fresh counter at 0 it is 1, and over one
// incremented twice it would be 3, which tells a fresh dependency from a stale one.
const Provider<CounterNotifier> watchingCounter { "test.watching", Lifetime::AutoDispose, [](Ref &ref) {
                                                     const int base = ref.watch(autoCounter)->state();
                                                     return makeCounter(ref, "watching", base + 1);
                                                 } };
const Family<CounterNotifier, QString> counterByName { "test.byName", Lifetime::AutoDispose,
    [](Ref &ref, const QString &key) { return makeCounter(ref, key); } };
const Family<CounterNotifier, int> counterByNumber { "test.byNumber", Lifetime::AutoDispose,
    [](Ref &ref, int key) { return makeCounter(ref, QString::number(key)); } };
// The journal name joins both halves of the key: { "x", true } becomes "x+" and { "x", false }
// becomes "x-".
const Family<CounterNotifier, std::pair<QString, bool>> counterByPair { "test.byPair", Lifetime::AutoDispose,
    [](Ref &ref, const std::pair<QString, bool> &key) {
        return makeCounter(ref, key.first + (key.second ? "+" : "-"));
    } };
// Throws after the watch, so a failed build has already taken hold of a dependency that must be
// let go.
const Provider<CounterNotifier> flakyCounter { "test.flaky", Lifetime::KeepAlive, [](Ref &ref) {
                                                  ref.watch(autoCounter);
                                                  if (flakyThrows)
                                                      throw std::runtime_error("factory failed");
                                                  return makeCounter(ref, "flaky");
                                              } };

class ContainerTest : public ::testing::Test
{
protected:
    // Also drops what containers of an earlier test journaled on their way out.
    void SetUp() override
    {
        journal.clear();
        flakyThrows = false;
    }
};

TEST_F(ContainerTest, BuildsOnFirstUseOnceForEachProviderAndKey)
{
    Container container;
    // Creating the container builds nothing; a provider waits for its first use.
    EXPECT_TRUE(journal.isEmpty());

    CounterNotifier *kept = container.read(keptCounter);
    EXPECT_EQ(container.read(keptCounter), kept);

    CounterNotifier *a = container.read(counterByName, "a");
    EXPECT_EQ(container.read(counterByName, "a"), a);
    EXPECT_NE(container.read(counterByName, "b"), a);

    CounterNotifier *one = container.read(counterByNumber, 1);
    EXPECT_EQ(container.read(counterByNumber, 1), one);
    EXPECT_NE(container.read(counterByNumber, 2), one);

    CounterNotifier *pair = container.read(counterByPair, { "x", true });
    EXPECT_EQ(container.read(counterByPair, { "x", true }), pair);
    EXPECT_NE(container.read(counterByPair, { "x", false }), pair);

    // Each key is built once although most are read twice. The event loop does not run in this
    // test, so the auto-dispose instances nobody listens to are still there for the second read.
    EXPECT_EQ(
        journal, QStringList({ "build kept", "build a", "build b", "build 1", "build 2", "build x+", "build x-" }));
}

TEST_F(ContainerTest, AnAutoDisposeInstanceGoesOnALaterTurnAfterItsLastListenerLeft)
{
    Container container;
    Listener<CounterNotifier> listener = container.listen(autoCounter);
    QPointer<CounterNotifier> instance = listener.get();
    // Surviving a turn of the event loop shows that the listener holds the instance.
    drainEvents();
    ASSERT_TRUE(instance);

    listener.reset();
    EXPECT_TRUE(instance) << "disposal waits for the event loop";
    EXPECT_FALSE(journal.contains("dispose auto"));

    drainEvents();
    EXPECT_FALSE(instance);
    EXPECT_EQ(journal, QStringList({ "build auto", "dispose auto" }));
}

TEST_F(ContainerTest, AListenerThatLeavesAndOneThatComesInTheSameTurnShareTheInstance)
{
    Container container;
    Listener<CounterNotifier> leaving = container.listen(counterByName, "a");
    QPointer<CounterNotifier> instance = leaving.get();

    // For a moment nobody listens and the disposal is due, but the new listener arrives before the
    // event loop runs and must keep the instance, with its state, from going.
    leaving.reset();
    Listener<CounterNotifier> coming = container.listen(counterByName, "a");
    drainEvents();

    EXPECT_TRUE(instance);
    EXPECT_EQ(coming.get(), instance);
    EXPECT_EQ(journal, QStringList({ "build a" }));
}

TEST_F(ContainerTest, AnInstanceOnlyReadStaysOnlyWhenKeptAlive)
{
    struct Case
    {
        const Provider<CounterNotifier> *provider;
        bool stays;
    };
    for (const Case &c : { Case { &keptCounter, true }, Case { &autoCounter, false } }) {
        SCOPED_TRACE(c.provider->name().toStdString());
        Container container;
        // A read leaves no holder behind, so after one turn the lifetime alone decides: the
        // kept-alive instance stays and the auto-dispose one goes.
        QPointer<CounterNotifier> instance = container.read(*c.provider);
        drainEvents();
        EXPECT_EQ(bool(instance), c.stays);
    }
}

TEST_F(ContainerTest, KeepAliveFromTheRefHoldsTheCurrentInstanceOnly)
{
    Container container;
    QPointer<CounterNotifier> kept = container.read(autoCounter);
    // Asked of this one instance, not of its provider, so the hold ends with the invalidation
    // below.
    kept->ref().keepAlive();
    drainEvents();
    ASSERT_TRUE(kept);

    container.invalidate(autoCounter);
    QPointer<CounterNotifier> fresh = container.read(autoCounter);
    drainEvents();
    EXPECT_FALSE(kept);
    EXPECT_FALSE(fresh) << "the rebuilt instance is auto-dispose again";
}

TEST_F(ContainerTest, InvalidateDisposesNowAndTellsListenersWhoThenGetAFreshInstance)
{
    Container container;
    int told = 0;
    Listener<CounterNotifier> listener = container.listen(autoCounter, [&] { ++told; });
    QPointer<CounterNotifier> old = listener.get();
    // Moves the state to 1, so that a value carried over into the rebuilt instance would show.
    old->increment();

    container.invalidate(autoCounter);
    // Disposal happens inside the call, and nothing is built yet: the listener is told, and the
    // fresh instance is made when it asks.
    EXPECT_EQ(journal, QStringList({ "build auto", "dispose auto" }));
    EXPECT_EQ(told, 1);

    CounterNotifier *fresh = listener.get();
    // The old object is still allocated here, since its deletion waits for the event loop, so the
    // two addresses cannot be equal by reuse.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->state(), 0);
    drainEvents();
    EXPECT_FALSE(old);
    EXPECT_EQ(listener.get(), fresh) << "the listener still holds the rebuilt instance";
}

TEST_F(ContainerTest, AListenerThatFailsWhenToldLeavesTheOthersToldAndReachesTheErrorSink)
{
    QStringList reported;
    async::setErrorSink([&](const QString &tag, const QString &message) { reported << tag + message; });
    // The sink is shared by the whole process and refers to a local list, so it must be reset
    // however the test ends.
    const auto restoreSink = qScopeGuard([] { async::setErrorSink({}); });
    Container container;
    QStringList told;
    Listener<CounterNotifier> first = container.listen(autoCounter, [&] { told << "first"; });
    Listener<CounterNotifier> second = container.listen(autoCounter, [&] {
        told << "second";
        throw std::runtime_error("rebind failed");
    });
    Listener<CounterNotifier> third = container.listen(autoCounter, [&] { told << "third"; });

    // The exception must not come out of this call, nor keep the third listener from being told
    // after the second one fails.
    container.invalidate(autoCounter);

    EXPECT_EQ(told, QStringList({ "first", "second", "third" }));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.front().startsWith("[state] ")) << reported.front().toStdString();
    EXPECT_TRUE(reported.front().contains("rebind failed")) << reported.front().toStdString();
}

TEST_F(ContainerTest, InvalidateTouchesOnlyTheGivenKeyAndIgnoresWhatWasNeverBuilt)
{
    Container container;
    Listener<CounterNotifier> a = container.listen(counterByName, "a");
    Listener<CounterNotifier> b = container.listen(counterByName, "b");
    CounterNotifier *bInstance = b.get();

    container.invalidate(counterByName, "a");
    // This key and the kept provider below were not built, so invalidating them neither builds nor
    // disposes anything.
    container.invalidate(counterByName, "never");
    container.invalidate(keptCounter);

    EXPECT_EQ(journal, QStringList({ "build a", "build b", "dispose a" }));
    EXPECT_EQ(b.get(), bInstance);
}

TEST_F(ContainerTest, ExistingNeverBuildsAndInvalidateEveryTouchesOnlyThatFamily)
{
    Container container;
    EXPECT_EQ(container.existing(keptCounter), nullptr);
    EXPECT_TRUE(journal.isEmpty()) << "asking builds nothing";
    CounterNotifier *kept = container.read(keptCounter);
    EXPECT_EQ(container.existing(keptCounter), kept);

    Listener<CounterNotifier> a = container.listen(counterByName, "a");
    Listener<CounterNotifier> b = container.listen(counterByName, "b");
    Listener<CounterNotifier> one = container.listen(counterByNumber, 1);
    // Forgets the builds, so the comparison below sees only disposals.
    journal.clear();
    container.invalidateEvery(counterByName);
    // The numbered family has a live instance too, and the absence of "dispose 1" shows it was
    // left alone.
    EXPECT_EQ(journal, QStringList({ "dispose a", "dispose b" }));
    EXPECT_EQ(container.existing(keptCounter), kept);
}

TEST_F(ContainerTest, AnInstanceMayInvalidateItselfFromItsOwnMethod)
{
    Container container;
    Listener<CounterNotifier> listener = container.listen(keptCounter);
    QPointer<CounterNotifier> old = listener.get();

    // The invalidation comes from inside a method of the object itself, so deleting it at once
    // would leave that method running on freed memory.
    old->startOver();

    EXPECT_TRUE(old) << "deleted only once its method returned to the event loop";
    EXPECT_EQ(listener.get()->state(), 0);
    drainEvents();
    EXPECT_FALSE(old);
}

TEST_F(ContainerTest, ADisposedInstancesRefIsInert)
{
    Container container;
    // A copy of the ref, which outlives the instance it came from and must stay usable as an
    // object.
    Ref ref = container.read(keptCounter)->ref();
    container.invalidate(keptCounter);

    EXPECT_FALSE(ref.alive());
    bool ran = false;
    ref.onDispose([&] { ran = true; });
    EXPECT_TRUE(ran) << "a hook given too late runs at once";
    // Does nothing on a dead ref: the journal gains no second "dispose kept".
    ref.invalidateSelf();
    EXPECT_EQ(journal, QStringList({ "build kept", "dispose kept" }));
}

TEST_F(ContainerTest, AWatcherIsRebuiltWhenWhatItWatchesIsInvalidated)
{
    Container container;
    int told = 0;
    Listener<CounterNotifier> listener = container.listen(watchingCounter, [&] { ++told; });
    // With the old dependency at 1, a watcher built on it would have state 2, while one built on a
    // fresh dependency has state 1.
    container.read(autoCounter)->increment();

    container.invalidate(autoCounter);
    EXPECT_EQ(told, 1);
    // The watcher is disposed before what it watches, so its hooks run while the dependency is
    // still there. No rebuild follows until the listener asks.
    EXPECT_EQ(journal, QStringList({ "build auto", "build watching", "dispose watching", "dispose auto" }));

    journal.clear();
    EXPECT_EQ(listener.get()->state(), 1) << "built on the fresh dependency, not the old one";
    EXPECT_EQ(journal, QStringList({ "build auto", "build watching" }));
}

TEST_F(ContainerTest, AListenerThatReadsAgainWhenToldGetsAWatcherBuiltOnTheFreshDependency)
{
    Container container;
    // As a QML handle does: it reads the fresh instance from inside its notice.
    Listener<CounterNotifier> listener;
    int seen = -1;
    // The notice uses the listener by reference, so the listener has to exist before the call that
    // fills it.
    listener = container.listen(watchingCounter, [&] { seen = listener.get()->state(); });
    // Two increments make a stale read plain: the old dependency would give 3, a fresh one 1.
    container.read(autoCounter)->increment();
    container.read(autoCounter)->increment();

    // The notice reads at once, so both are rebuilt within this call. The journal must show both
    // disposals before the first new build.
    container.invalidate(autoCounter);
    EXPECT_EQ(seen, 1) << "built on the fresh dependency, not on the one being disposed";
    EXPECT_EQ(journal,
        QStringList(
            { "build auto", "build watching", "dispose watching", "dispose auto", "build auto", "build watching" }));

    // The watcher follows the fresh dependency from now on.
    container.invalidate(autoCounter);
    // This is the same value as before, so the count below is what proves the third build: one at
    // the start and one for each invalidation.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(journal.count("build watching"), 3);
}

TEST_F(ContainerTest, AWatchKeepsAnAutoDisposeDependencyUntilTheWatcherGoes)
{
    Container container;
    Listener<CounterNotifier> listener = container.listen(watchingCounter);
    // This read holds nothing; the dependency survives the next turn only because the watcher
    // holds it.
    QPointer<CounterNotifier> dependency = container.read(autoCounter);
    drainEvents();
    ASSERT_TRUE(dependency);

    // The watcher loses its only listener and goes, which frees the dependency in turn, and both
    // are gone after one drain.
    listener.reset();
    drainEvents();
    EXPECT_FALSE(dependency);
    EXPECT_EQ(journal, QStringList({ "build auto", "build watching", "dispose watching", "dispose auto" }));
}

TEST_F(ContainerTest, OverridesReplaceTheFactoriesOfTheirProvidersOnly)
{
    Container container {
        Overrides()
            .with(keptCounter, [](Ref &ref) { return new CounterNotifier(ref, 42); })
            .with(counterByName, [](Ref &ref, const QString &key) { return new CounterNotifier(ref, int(key.size())); })
    };

    // The replacing factories skip makeCounter(), so they journal nothing; the only entry comes
    // from autoCounter, whose own factory still runs.
    EXPECT_EQ(container.read(keptCounter)->state(), 42);
    // The replacement receives the key, and "abc" has 3 characters.
    EXPECT_EQ(container.read(counterByName, "abc")->state(), 3);
    EXPECT_EQ(container.read(autoCounter)->state(), 0);
    EXPECT_EQ(journal, QStringList({ "build auto" }));
}

TEST_F(ContainerTest, AProviderInstalledTwiceIsRefusedByNameWhileOnlyWithReplacesAFactory)
{
    const auto fortyTwo = [](Ref &ref) { return new CounterNotifier(ref, 42); };
    const auto byLength = [](Ref &ref, const QString &key) { return new CounterNotifier(ref, int(key.size())); };
    const struct
    {
        const char *name;
        // Each case ends with an install over a factory already present. It is refused even when
        // with() put that factory there, so only with() may replace one.
        std::function<void(Overrides &)> installTwice;
        const char *provider;
    } cases[] = {
        { "a provider", [&](Overrides &o) { o.install(keptCounter, fortyTwo).install(keptCounter, fortyTwo); },
            "test.kept" },
        { "a family", [&](Overrides &o) { o.install(counterByName, byLength).install(counterByName, byLength); },
            "test.byName" },
        { "after a replacing factory",
            [&](Overrides &o) { o.with(keptCounter, fortyTwo).install(keptCounter, fortyTwo); }, "test.kept" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Overrides overrides;
        try {
            c.installTwice(overrides);
            ADD_FAILURE() << "the second install went through";
        } catch (const std::logic_error &refused) {
            // The message must name the provider, since that is what lets a reader find the double
            // install.
            EXPECT_STREQ(refused.what(),
                (std::string("the provider \"") + c.provider + "\" is installed twice in one composition").c_str());
        }
    }

    // A test's own factory goes over an installed one without complaint.
    Container container { std::move(Overrides().install(keptCounter, fortyTwo).with(keptCounter, [](Ref &ref) {
        return new CounterNotifier(ref, 7);
    })) };
    // The value is 7, not 42: the factory given later through with() wins.
    EXPECT_EQ(container.read(keptCounter)->state(), 7);
}

TEST_F(ContainerTest, AFactoryThatThrowsLeavesNothingBehindAndTheNextReadRetries)
{
    Container container;
    flakyThrows = true;
    // The factory's own exception reaches the caller unchanged.
    EXPECT_THROW(container.read(flakyCounter), std::runtime_error);
    drainEvents();
    // The dependency was built for the failed watch, and with no holder left it goes on the next
    // turn.
    EXPECT_EQ(journal, QStringList({ "build auto", "dispose auto" })) << "its watch was released";

    flakyThrows = false;
    // The failure is not remembered: the factory runs again, and its counter starts at 0.
    EXPECT_EQ(container.read(flakyCounter)->state(), 0);
}

TEST_F(ContainerTest, WhenTheContainerGoesItDisposesWhatIsLeftNewestFirst)
{
    // Held by pointer so that the container can go first, while a listener and a ref still point
    // to it.
    auto container = std::make_unique<Container>();
    Listener<CounterNotifier> listener = container->listen(watchingCounter);
    container->read(keptCounter);
    Ref ref = listener->ref();

    container.reset();

    // This is the exact reverse of the build order, so a watcher goes before what it depends on,
    // and kept-alive instances go as well.
    EXPECT_EQ(journal,
        QStringList(
            { "build auto", "build watching", "build kept", "dispose kept", "dispose watching", "dispose auto" }));
    // Listeners and refs that outlive the container answer with null or false instead of reaching
    // into it.
    EXPECT_EQ(listener.get(), nullptr);
    EXPECT_FALSE(ref.alive());
    EXPECT_EQ(ref.container(), nullptr);
}

// Two providers that watch each other: a build that can never finish.
const Provider<CounterNotifier> &cycleB();
// The return type is spelled out because the body returns only a null pointer, from which it could
// not be deduced. That return is not reached, since the watch stops the process.
const Provider<CounterNotifier> cycleA { "test.cycleA", Lifetime::KeepAlive, [](Ref &ref) -> CounterNotifier * {
                                            ref.watch(cycleB());
                                            return nullptr;
                                        } };
const Provider<CounterNotifier> &cycleB()
{
    // Made on the first call, which happens inside a factory, so neither provider needs the other
    // while the globals are being set up.
    static const Provider<CounterNotifier> provider { "test.cycleB", Lifetime::KeepAlive,
        [](Ref &ref) -> CounterNotifier * {
            ref.watch(cycleA);
            return nullptr;
        } };
    return provider;
}

TEST_F(ContainerTest, MisuseStopsTheProcess)
{
    // The threadsafe style runs each death test in a freshly started process instead of a plain
    // fork, which matters because one of the statements starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Container container;
    EXPECT_DEATH(container.read(cycleA), "depends on itself");
    // A container may be used only from its own thread, and even a plain read from another one
    // ends the process.
    EXPECT_DEATH(std::thread([&] { container.read(keptCounter); }).join(), "another thread");
}

} // namespace
} // namespace tavoni::state
