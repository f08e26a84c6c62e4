// Desktop notifications against a fake notification server on a private bus.

#include "app/navigation/auth_state_source.h"
#include "app/providers/notifications/desktop_notification_service.h"
#include "app/shell/notification_server.h"
#include "tests/support/event_loop.h"
#include "tests/support/private_bus.h"
#include "tests/support/qt_printers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace tavoni {
namespace {

// The fake server is registered here and click signals name the same path; a signal from a
// different path would not match what the service listens to.
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
// Both ids have the 36 characters of a UUID, the shape a tapped payload must have before it is
// followed. The malformed cases further down are cut from the first one.
const QString taskA = QStringLiteral("0d5c4c9e-1111-4a6b-9c1e-aaaaaaaaaaaa");
const QString taskB = QStringLiteral("0d5c4c9e-2222-4a6b-9c1e-bbbbbbbbbbbb");

/// The freedesktop server as the desktop runs it: numbers each notification and records what it was asked.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Holds just the arguments of a notification that the tests compare.
    struct Shown
    {
        QString summary;
        QString body;
        QStringList actions;
    };

public Q_SLOTS:
    // Qt derives the D-Bus signature of the method from these parameter types, so the unused ones
    // must stay in place even though they have no names.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
        const QStringList &actions, const QVariantMap &, int)
    {
        shown.append({ summary, body, actions });
        // The size is taken after the append, so the first notification gets 101 and the second
        // 102. Clearing the list starts the numbers at 101 again.
        return uint(shown.size()) + 100;
    }
    // Only the request is recorded; the notification stays in the shown list.
    void CloseNotification(uint id) { closed.append(id); }

public:
    QList<Shown> shown;
    QList<uint> closed;
};

// The origin keeps its default, so a test that wants a card of a local upload sets that field
// itself.
Lecture lectureAt(const QString &id, const QString &status, std::optional<QString> attempt = std::nullopt)
{
    Lecture lecture;
    lecture.id = id;
    lecture.status = status;
    lecture.processingAttemptId = std::move(attempt);
    return lecture;
}

AuthState signedIn(const QString &userId, qint64 epoch = 0)
{
    AuthState state;
    state.phase = AuthPhase::authenticated;
    state.userId = userId;
    state.refreshEpoch = epoch;
    return state;
}

class DesktopNotificationServiceTest : public test::PrivateBusTest
{
protected:
    // The order matters: the base sets up the bus connections, the server client is built on one
    // of them, and the service gets a reference to that client.
    void SetUp() override
    {
        PrivateBusTest::SetUp();
        server = std::make_unique<FreedesktopNotifications>(appSide);
        service = std::make_unique<DesktopNotificationService>(parts());
    }
    // Undoes the setup in reverse. The service goes before the client it refers to, and the name
    // and object are withdrawn while the bus is still there.
    void TearDown() override
    {
        service.reset();
        server.reset();
        serviceSide.unregisterService(FreedesktopNotifications::serviceName);
        serviceSide.unregisterObject(notificationsPath);
        PrivateBusTest::TearDown();
    }

    // Connects the service to the fixture: it follows lists through a callback the tests call,
    // asks the status map about a task, and leaves its navigation and intro requests where they
    // can be counted.
    DesktopNotificationService::Parts parts()
    {
        return { *server, auth,
            [this](std::function<void(const QList<Lecture> &)> onList) -> std::shared_ptr<void> {
                // Keeping the callback lets a test play the lecture list and decide when the
                // service sees each state.
                deliver = std::move(onList);
                ++follows;
                // Releasing this handle does not clear the callback, so a set callback means that
                // following began at some time, not that it still goes on.
                return std::make_shared<int>(0);
            },
            [this](QString taskId) -> QCoro::Task<QString> {
                // A task missing from the map fails the lookup with an exception, so a test must
                // enter the status before a click should open anything.
                if (!statuses.contains(taskId))
                    throw std::runtime_error("not found");
                co_return statuses.value(taskId);
            },
            [this](QString location) { navigation << location; }, [this] { ++introSuppressed; } };
    }

    void startWithServer()
    {
        // The object is registered before the name, so whoever sees the name appear finds an
        // object that already answers.
        ASSERT_TRUE(serviceSide.registerObject(notificationsPath, &fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceSide.registerService(FreedesktopNotifications::serviceName));
        test::await(service->initialize());
        test::drainEvents();
        ASSERT_TRUE(deliver) << "the lecture list is followed once signed in";
    }

    // Needs startWithServer first, because calling the empty callback would throw. Events are
    // drained so that the service has handled this list before the next one arrives.
    void list(QList<Lecture> lectures)
    {
        deliver(lectures);
        test::drainEvents();
    }

    QStringList shownTitles() const
    {
        QStringList titles;
        for (const auto &shown : fake.shown)
            titles << shown.summary;
        return titles;
    }

    /// A click as a server on `connection` reports it.
    void clickFrom(QDBusConnection connection, uint id)
    {
        // The signal is the same whichever connection sends it; only the sender differs, which is
        // how a test tells the real server from another program on the bus.
        QDBusMessage signal = QDBusMessage::createSignal(
            notificationsPath, QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        ASSERT_TRUE(connection.send(signal));
    }

    FakeNotificationServer fake;
    AuthStateRelay auth { signedIn(QStringLiteral("user-a")) };
    std::unique_ptr<FreedesktopNotifications> server;
    std::unique_ptr<DesktopNotificationService> service;
    // Stays empty until the service follows the lecture list, which is how the tests see whether
    // following began.
    std::function<void(const QList<Lecture> &)> deliver;
    int follows = 0;
    // The status the lookup gives for a task. It is separate from the delivered lists, since a
    // click asks anew where to go.
    QHash<QString, QString> statuses;
    QStringList navigation;
    int introSuppressed = 0;
};

TEST_F(DesktopNotificationServiceTest, AFinishedLectureSeenInFlightNotifiesOncePerAttemptAndResult)
{
    startWithServer();
    // The same task appears as processing and then as completed within this one list. A first list
    // is only the starting point, so that must not count as finishing.
    list({ lectureAt(taskA, "processing"), lectureAt(taskA, "completed"), lectureAt(taskB, "completed") });
    test::drainEvents();
    EXPECT_TRUE(fake.shown.isEmpty()) << "the first list only records, even a change inside it";

    struct Move
    {
        const char *name;
        QString from;
        QString to;
        std::optional<QString> attempt;
        QStringList raised;
    };
    // Attempts carry over between rows. With att-1 already announced, the same list again raises
    // nothing, while att-2 finishing raises the title once more. Only queued and processing count
    // as in flight here: going from completed to failed, or from an unknown status to completed,
    // stays silent.
    const QList<Move> moves = {
        { "processing to completed", "processing", "completed", "att-1",
            { DesktopNotificationService::completedTitle } },
        { "the same list again", "completed", "completed", "att-1", {} },
        { "a new attempt finishing", "queued", "completed", "att-2", { DesktopNotificationService::completedTitle } },
        { "queued to failed", "queued", "failed", "att-3", { DesktopNotificationService::failedTitle } },
        { "completed to failed", "completed", "failed", "att-3", {} },
        { "an unknown status to completed", "archiving", "completed", "att-4", {} },
    };
    for (const Move &move : moves) {
        // Titles are counted per row, so those of the row before are dropped first.
        fake.shown.clear();
        list({ lectureAt(taskA, move.from, move.attempt) });
        list({ lectureAt(taskA, move.to, move.attempt) });
        // Delivering the final state twice shows that a finished attempt is announced once and not
        // on each list.
        list({ lectureAt(taskA, move.to, move.attempt) });
        // Waits for at least the expected number, which for a silent row is true at once. The
        // drain and the comparison after it catch a notification too many.
        ASSERT_TRUE(test::spinUntil([&] { return fake.shown.size() >= move.raised.size(); })) << move.name;
        test::drainEvents();
        EXPECT_EQ(shownTitles(), move.raised) << move.name;
    }

    Lecture local = lectureAt(taskB, "uploading");
    local.origin = LectureCardOrigin::local;
    list({ local });
    // The same move from in flight to completed that would notify for a server lecture; only the
    // local origin makes the difference.
    local.status = QStringLiteral("completed");
    list({ local });
    EXPECT_TRUE(fake.shown.isEmpty()) << "a card of a local upload job never notifies";
}

TEST_F(DesktopNotificationServiceTest, ANotificationCarriesItsTextsAndAClickOpensWhatTheServerSays)
{
    startWithServer();
    list({ lectureAt(taskA, "processing"), lectureAt(taskB, "queued") });
    // Both lectures finish in one list, so the notifications arrive in list order: 101 belongs to
    // the completed task and 102 to the failed one.
    list({ lectureAt(taskA, "completed"), lectureAt(taskB, "failed") });
    ASSERT_TRUE(test::spinUntil([&] { return fake.shown.size() == 2; }));
    EXPECT_EQ(fake.shown[0].body, "Tavoni에서 확인해주세요.");
    // Actions are pairs of key and label. The key "default" stands for a click on the notification
    // itself, and its label is left empty.
    EXPECT_EQ(fake.shown[0].actions, (QStringList { "default", "" }));

    statuses = { { taskA, "completed" }, { taskB, "failed" } };
    clickFrom(serviceSide, 101);
    // The first click must have navigated before the second is sent, otherwise the order of the
    // two locations would not be certain.
    ASSERT_TRUE(test::spinUntil([&] { return navigation.size() == 1; }));
    clickFrom(serviceSide, 102);
    ASSERT_TRUE(test::spinUntil([&] { return navigation.size() == 2; }));
    // A completed lecture opens its detail page and a failed one leads to the dashboard.
    EXPECT_EQ(navigation, (QStringList { "/detail/" + taskA, "/dashboard" }));
    EXPECT_EQ(introSuppressed, 2);
}

TEST_F(DesktopNotificationServiceTest, AForgedOrUnknownClickDoesNothing)
{
    startWithServer();
    list({ lectureAt(taskA, "processing") });
    list({ lectureAt(taskA, "completed") });
    ASSERT_TRUE(test::spinUntil([&] { return fake.shown.size() == 1; }));
    statuses = { { taskA, "completed" } };

    // A second connection to the same bus has a unique name of its own and does not own the
    // notification service name. Its click carries the valid id 101, so only the sender can be the
    // reason to ignore it.
    QDBusConnection forger = QDBusConnection::connectToBus(bus->address(), QStringLiteral("forger"));
    clickFrom(forger, 101);
    // Here the sender is right but no notification with this id was ever shown.
    clickFrom(serviceSide, 999);
    test::drainEvents();
    // There is no event to wait for when nothing should happen, so the test gives a wrong
    // navigation 300 milliseconds to appear and expects the wait to run out.
    EXPECT_FALSE(test::spinUntil([&] { return !navigation.isEmpty(); }, std::chrono::milliseconds(300)));
    EXPECT_EQ(introSuppressed, 0);
    QDBusConnection::disconnectFromBus(forger.name());
}

TEST_F(DesktopNotificationServiceTest, OnlyAPayloadOfTheSignedInOwnerWithAWellFormedTaskIsFollowed)
{
    startWithServer();
    statuses = { { taskA, "completed" } };
    // Each refused row differs from the good one in a single respect: one character short, a first
    // letter outside the hex digits at full length, an owner who is not signed in, or text that
    // does not parse.
    const struct
    {
        const char *name;
        QString payload;
        bool opens;
    } cases[] = {
        { "well formed", DesktopNotificationService::payloadFor("user-a", taskA), true },
        { "35 characters", DesktopNotificationService::payloadFor("user-a", taskA.chopped(1)), false },
        { "a letter that is not hex", DesktopNotificationService::payloadFor("user-a", "g" + taskA.mid(1)), false },
        { "another owner", DesktopNotificationService::payloadFor("user-b", taskA), false },
        { "not JSON", "{owner", false },
    };
    for (const auto &c : cases) {
        navigation.clear();
        // The payload goes straight to the handler, without a notification or the bus, so the
        // shape of the payload is all that varies.
        test::await(service->handleTap(c.payload));
        EXPECT_EQ(navigation.size(), c.opens ? 1 : 0) << c.name;
    }
    // Pins the exact text, with the owner before the task and no spaces.
    EXPECT_EQ(
        DesktopNotificationService::payloadFor("user-a", taskA), R"({"owner":"user-a","task":")" + taskA + R"("})");
}

TEST_F(DesktopNotificationServiceTest, SignOutClosesEveryShownNotificationAndAClickWaitsForTheOwnersReturn)
{
    startWithServer();
    list({ lectureAt(taskA, "processing"), lectureAt(taskB, "processing") });
    list({ lectureAt(taskA, "completed"), lectureAt(taskB, "failed") });
    ASSERT_TRUE(test::spinUntil([&] { return fake.shown.size() == 2; }));

    auth.set(AuthPhase::unauthenticated);
    // Sign-out itself sends the close requests, one for each notification still shown.
    ASSERT_TRUE(test::spinUntil([&] { return fake.closed.size() == 2; }));
    QList<uint> closed = fake.closed;
    // The order of the closings is not part of the rule, so the ids are sorted before they are
    // compared.
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (QList<uint> { 101, 102 }));

    statuses = { { taskA, "completed" } };
    // The tap is handled to its end while nobody is signed in, and instead of being lost it waits
    // for its owner.
    test::await(service->handleTap(DesktopNotificationService::payloadFor("user-a", taskA)));
    EXPECT_TRUE(navigation.isEmpty()) << "kept while signed out";
    // The same user returning is what releases the kept tap; no second click is sent.
    auth.set(signedIn(QStringLiteral("user-a")));
    ASSERT_TRUE(test::spinUntil([&] { return navigation.size() == 1; }));
    EXPECT_EQ(navigation.first(), "/detail/" + taskA);
}

TEST_F(DesktopNotificationServiceTest, WithoutAServerNothingShowsAndTheStartGoesOn)
{
    // The fake server is never registered here, so awaiting this call also shows that the start
    // completes without one.
    test::await(service->initialize());
    test::drainEvents();
    EXPECT_FALSE(deliver) << "no server, no following";
    // A later sign-in does not start the following either, since there is still no server to show
    // anything.
    auth.set(signedIn(QStringLiteral("user-b")));
    test::drainEvents();
    EXPECT_EQ(follows, 0);
    EXPECT_TRUE(fake.shown.isEmpty());
}

} // namespace
} // namespace tavoni

#include "desktop_notification_service_test.moc"
