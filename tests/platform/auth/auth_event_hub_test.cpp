/*
 * Checks how authentication events are handed to listeners. Publishing calls the current listeners
 * at once, in subscription order, while a listener that joins later gets the latest event replayed
 * on a later turn of the event loop. The tests record deliveries as short text entries and cover
 * the awkward cases: a listener that throws, publishes, subscribes or unsubscribes during a
 * delivery.
 */
#include "platform/auth/auth_event_hub.h"
#include "platform/log/log.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace {

using namespace tavoni::auth;
using tavoni::test::drainEvents;

AuthEvent eventOf(AuthEventKind kind)
{
    return AuthEvent { kind, std::nullopt, false };
}

QString entry(const char *listener, AuthEventKind kind)
{
    return QString::fromLatin1(listener) + QLatin1Char(':') + QString::number(int(kind));
}

// Records "<listener>:<kind>" for every delivery.
struct Journal
{
    QStringList entries;
    // The returned listener keeps `this` and the bare `name` pointer, so the journal must outlive
    // its subscriptions and the name should be a literal.
    AuthClient::EventListener listener(const char *name)
    {
        return [this, name](const AuthEvent &event) { entries << entry(name, event.kind); };
    }
};

constexpr auto initial = AuthEventKind::initialSession;
constexpr auto signedIn = AuthEventKind::signedIn;
constexpr auto signedOut = AuthEventKind::signedOut;

TEST(AuthEventHub, LateListenerGetsTheLatestEventOnALaterTurnOnly)
{
    AuthEventHub hub;
    Journal journal;
    hub.publish(eventOf(AuthEventKind::initialSession));
    hub.publish(eventOf(AuthEventKind::signedIn));

    auto kept = hub.subscribe(journal.listener("kept"));
    auto dropped = hub.subscribe(journal.listener("dropped"));
    EXPECT_TRUE(journal.entries.isEmpty()) << "the replay must not run inside subscribe";
    // Leaves while its replay is still pending, which must then be dropped.
    dropped.reset();
    drainEvents();

    // One entry only: the replay carries the latest event, signedIn, and not the initialSession
    // published before it.
    EXPECT_EQ(journal.entries, QStringList { entry("kept", signedIn) });
}

TEST(AuthEventHub, EventsReachListenersSynchronouslyInSubscriptionOrder)
{
    AuthEventHub hub;
    Journal journal;
    auto a = hub.subscribe(journal.listener("a"));
    auto b = hub.subscribe(journal.listener("b"));

    hub.publish(eventOf(AuthEventKind::signedIn));
    hub.publish(eventOf(AuthEventKind::signedOut));

    EXPECT_EQ(journal.entries,
        (QStringList { entry("a", signedIn), entry("b", signedIn), entry("a", signedOut), entry("b", signedOut) }));
    // Gives a wrongly posted replay the chance to show up before the count is checked.
    drainEvents();
    EXPECT_EQ(journal.entries.size(), 4) << "a listener that already heard an event gets no replay";
}

TEST(AuthEventHub, ThrowingListenerIsLoggedAndTheOthersStillHear)
{
    QStringList lines;
    tavoni::log::setSink([&](const QString &line) { lines << line; });
    AuthEventHub hub;
    Journal journal;
    auto thrower = hub.subscribe([](const AuthEvent &) { throw std::runtime_error("listener broke"); });
    auto other = hub.subscribe(journal.listener("other"));

    hub.publish(eventOf(AuthEventKind::signedOut));
    // The sink refers to the local `lines`, so it is removed before the checks and before the list
    // goes away.
    tavoni::log::setSink({});

    EXPECT_EQ(journal.entries, QStringList { entry("other", signedOut) });
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("[Auth] "))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("listener broke")));
}

TEST(AuthEventHub, EventPublishedInsideAListenerFollowsTheCurrentOneForEveryone)
{
    AuthEventHub hub;
    Journal journal;
    auto first = hub.subscribe([&](const AuthEvent &event) {
        journal.entries << entry("first", event.kind);
        // Without this condition the nested signedOut would make the listener publish again,
        // without end.
        if (event.kind == AuthEventKind::signedIn)
            hub.publish(eventOf(AuthEventKind::signedOut));
    });
    auto second = hub.subscribe(journal.listener("second"));

    hub.publish(eventOf(AuthEventKind::signedIn));

    // Delivering the nested event on the spot would let "second" hear signedOut before signedIn.
    EXPECT_EQ(journal.entries,
        (QStringList { entry("first", signedIn), entry("second", signedIn), entry("first", signedOut),
            entry("second", signedOut) }));
    EXPECT_EQ(hub.latest()->kind, AuthEventKind::signedOut);
}

TEST(AuthEventHub, ListenerMaySubscribeAndLeaveWhileAnEventIsDelivered)
{
    AuthEventHub hub;
    Journal journal;
    // Both are declared ahead of `first`, whose listener refers to them, so they exist whenever it
    // can be called.
    AuthEventSubscription later;
    AuthEventSubscription second;
    auto first = hub.subscribe([&](const AuthEvent &) {
        // Removes a listener that the delivery in progress has not reached yet.
        second.reset();
        if (!later)
            later = hub.subscribe(journal.listener("later"));
    });
    second = hub.subscribe(journal.listener("second"));

    hub.publish(eventOf(AuthEventKind::initialSession));
    drainEvents();

    // Exactly one entry for "later" also shows that it does not get the event twice, once in the
    // running delivery and once as a replay.
    EXPECT_EQ(journal.entries, QStringList { entry("later", initial) }) << "the one that left hears nothing";
}

} // namespace
