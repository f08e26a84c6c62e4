/*
 * Tests UpdaterBridge, which joins an updater library, the app's update channel and the quitting
 * of the program. The tests start the bridge on the host end of a messenger pair, ask it things
 * from the app end through call(), and read the fake library's ordered list of calls to see what
 * reached it. The fake runs the two callbacks on another thread, so the tests also pin down that
 * the shutdown question is answered there at once while a quit waits for the event loop. The
 * fixture counts the quits that really ran.
 */
#include "host/tray_port.h"
#include "host/updater_bridge.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_channel.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace tavoni::host {
namespace {

using channels::EncodableValue;
using channels::MethodReply;

/// Accepts the key (unless told not to), writes down every call and answers the callbacks from a thread of its
/// own, as the real library does.
class FakeUpdater final : public Updater
{
public:
    bool setPublicKey(const QString &key) override
    {
        note(QStringLiteral("key ") + key);
        return acceptsKey;
    }
    void setFeed(const QString &url) override { note(QStringLiteral("feed ") + url); }
    void setAppDetails(const QString &company, const QString &application, const QString &version) override
    {
        note(QStringLiteral("details %1 %2 %3").arg(company, application, version));
    }
    void setBuild(const QString &build) override { note(QStringLiteral("build ") + build); }
    void setAutomaticChecks(bool on) override
    {
        note(on ? QStringLiteral("automatic on") : QStringLiteral("automatic off"));
    }
    // The two callbacks are kept without a note, so they do not show up in the call lists the
    // tests compare.
    void setCanShutdown(std::function<bool()> callback) override { m_canShutdown = std::move(callback); }
    void setShutdownRequest(std::function<void()> callback) override { m_shutdownRequest = std::move(callback); }
    void init() override { note(QStringLiteral("init")); }
    void checkWithUiAndInstall() override { note(QStringLiteral("check and install")); }
    void checkWithUi() override { note(QStringLiteral("check with ui")); }
    void checkSilently() override { note(QStringLiteral("check silently")); }
    void cleanup() override { note(QStringLiteral("cleanup")); }

    // Blocks the test's thread in join() until the answer is there. The callback must therefore
    // answer without this thread's event loop, or the two would wait for each other forever.
    bool askCanShutdownFromOtherThread()
    {
        bool answer = false;
        std::thread([&] { answer = m_canShutdown(); }).join();
        return answer;
    }
    void requestShutdownFromOtherThread()
    {
        // Once join() returns the callback has ended, but what it posted to the test's thread has
        // not run yet.
        std::thread([&] { m_shutdownRequest(); }).join();
    }
    // Hands out a copy made under the lock, so a test can compare it while another thread adds a
    // call.
    QStringList calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int count(const QString &call) const { return int(calls().count(call)); }

    // Read when the bridge sets the key, so a test must change it before start().
    bool acceptsKey = true;

private:
    void note(const QString &call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.append(call);
    }
    mutable std::mutex m_mutex;
    QStringList m_calls;
    std::function<bool()> m_canShutdown;
    std::function<void()> m_shutdownRequest;
};

// The expected calls are built from these: the host goes into the feed URL, the version into the
// details and the last value into the build call.
const UpdaterSettings settings { QStringLiteral("S2V5T2ZUaGlzUmVsZWFzZVNpZ25pbmdLZXlYWFhYWFg="),
    QStringLiteral("updates.example.test"), QStringLiteral("1.7.4"), QStringLiteral("104") };

class Bridge : public ::testing::Test
{
protected:
    MethodReply call(const QString &method)
    {
        channels::MethodChannel app(m_pair.app(), QString::fromLatin1(kAppUpdateChannel));
        return test::await(app.invoke(method));
    }
    void start(UpdaterBridge &bridge, const QStringList &arguments = {})
    {
        // Counts the quits instead of ending the test program.
        bridge.start(m_pair.host(), arguments, [this] { ++quits; });
    }

    channels::MessengerPair m_pair;
    int quits = 0;
};

TEST_F(Bridge, WithoutAnUpdaterNothingIsOfferedAndNothingRuns)
{
    NullUpdater library;
    UpdaterBridge bridge(library, settings);
    start(bridge);
    EXPECT_EQ(call(QStringLiteral("isSupported")).value(), EncodableValue(false));
    // A check is still answered, with null and not an error, while an unknown method is reported
    // as not implemented.
    EXPECT_TRUE(call(QStringLiteral("checkForUpdates")).value().isNull());
    EXPECT_TRUE(call(QStringLiteral("install")).isNotImplemented());
    EXPECT_FALSE(bridge.isTimerRunning());
    const auto items = trayMenuItems(bridge.isInitialised());
    // The update entry is left out; an initialised bridge gives three items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, u"Tavoni 열기");
    EXPECT_EQ(items[1].text, u"녹음 저장 후 종료");
}

TEST_F(Bridge, AKeyRefusedLeavesTheUpdaterUntouched)
{
    FakeUpdater library;
    library.acceptsKey = false;
    UpdaterBridge bridge(library, settings);
    start(bridge);
    EXPECT_EQ(call(QStringLiteral("isSupported")).value(), EncodableValue(false));
    EXPECT_TRUE(call(QStringLiteral("checkForUpdates")).value().isNull());
    bridge.shutdown();
    // The key is set first and its refusal ends the setup there. shutdown() then makes no cleanup
    // call either, as the library was never initialised.
    EXPECT_EQ(library.calls(), QStringList { QStringLiteral("key ") + settings.publicKey });
}

TEST_F(Bridge, SetsTheUpdaterUpFromTheArguments)
{
    struct Case
    {
        QStringList arguments;
        QString feed;
        QString automatic;
        // True for an exact --update-now: the check then follows init directly and no timer is
        // started.
        bool installsNow;
    };
    const Case cases[] = {
        { {}, "https://updates.example.test/download/appcast-windows.xml", "automatic on", false },
        { { "--update-feed=staging" }, "https://updates.example.test/download/appcast-windows-staging.xml",
            "automatic on", false },
        { { "--lecture", "--update-now" }, "https://updates.example.test/download/appcast-windows.xml", "automatic off",
            true },
        // Only the exact option counts.
        { { "--update-feed=staging2", "--update-now=1" }, "https://updates.example.test/download/appcast-windows.xml",
            "automatic on", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        FakeUpdater library;
        UpdaterBridge bridge(library, settings);
        start(bridge, c.arguments);
        // Compared in order, because the key, feed, details, build and automatic flag must all be
        // in place before init.
        QStringList expected { QStringLiteral("key ") + settings.publicKey, QStringLiteral("feed ") + c.feed,
            QStringLiteral("details Tavoni Tavoni 1.7.4"), QStringLiteral("build 104"), c.automatic,
            QStringLiteral("init") };
        if (c.installsNow)
            expected.append(QStringLiteral("check and install"));
        EXPECT_EQ(library.calls(), expected);
        EXPECT_EQ(bridge.isTimerRunning(), !c.installsNow);
        EXPECT_EQ(call(QStringLiteral("isSupported")).value(), EncodableValue(true));
        EXPECT_EQ(trayMenuItems(bridge.isInitialised()).size(), 3u);

        // A second start serves the channel again but sets nothing up twice.
        start(bridge, c.arguments);
        EXPECT_EQ(library.count(QStringLiteral("init")), 1);
        EXPECT_TRUE(call(QStringLiteral("checkForUpdates")).value().isNull());
        // The one check comes from the app's call just above; neither start() asked for it.
        EXPECT_EQ(library.count(QStringLiteral("check with ui")), 1);
    }
}

TEST_F(Bridge, ARecordingHoldsTheUpdaterBack)
{
    FakeUpdater library;
    UpdaterBridge bridge(library, settings);
    start(bridge);
    EXPECT_TRUE(library.askCanShutdownFromOtherThread());

    // The busy flag has to be accepted from another thread. join() makes sure the change comes
    // before the question below.
    std::thread([&] { bridge.setBusy(true); }).join();
    EXPECT_FALSE(library.askCanShutdownFromOtherThread());
    // Called directly, so the test need not wait for the real timer.
    bridge.onTimer();
    EXPECT_EQ(library.count(QStringLiteral("check silently")), 0) << "the tick is skipped";

    std::thread([&] { bridge.setBusy(false); }).join();
    EXPECT_TRUE(library.askCanShutdownFromOtherThread());
    bridge.onTimer();
    EXPECT_EQ(library.count(QStringLiteral("check silently")), 1) << "nothing is caught up";
}

TEST_F(Bridge, TheUpdatersShutdownRequestQuitsOnlyWhileTheWindowIsThere)
{
    FakeUpdater library;
    UpdaterBridge bridge(library, settings);
    start(bridge);
    library.requestShutdownFromOtherThread();
    // No event has been processed since the request, so the quit is still queued; it runs once
    // spinUntil turns the loop.
    EXPECT_EQ(quits, 0) << "posted, not run on the updater's thread";
    EXPECT_TRUE(test::spinUntil([&] { return quits == 1; }));

    // Asked just before the window went: the posted quit finds it gone.
    library.requestShutdownFromOtherThread();
    // Must disarm both the quit already queued and any asked for later, so the count stays at 1 in
    // both checks below.
    bridge.stop();
    test::drainEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(bridge.isTimerRunning());
    library.requestShutdownFromOtherThread();
    test::drainEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(call(QStringLiteral("isSupported")).isNotImplemented()) << "the channel is no longer served";

    // Works after stop() and may be repeated: the library is cleaned up once, and the bridge no
    // longer counts as initialised.
    bridge.shutdown();
    bridge.shutdown();
    EXPECT_EQ(library.count(QStringLiteral("cleanup")), 1);
    EXPECT_FALSE(bridge.isInitialised());
}

} // namespace
} // namespace tavoni::host
