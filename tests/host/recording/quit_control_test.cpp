// Closing the window, the tray and both ways out, with a recorder on the scripted sound server and a fake tray.

#include "host/host_services.h"
#include "host/main_window.h"
#include "host/placement_store.h"
#include "host/quit_control.h"
#include "host/screens.h"
#include "host/tray_port.h"
#include "tests/host/recording/recorder_fixture.h"
#include "tests/host/recording/scripted_input.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>

namespace {

using namespace tavoni;
using namespace tavoni::host;
using namespace tavoni::testing;

// Loading yields an empty byte array, so a window built on this store has no saved placement to
// restore. Saving drops the bytes and just counts, which lets a test compare the count before and
// after an action.
class MemoryPlacementStore : public PlacementStore
{
public:
    QByteArray load() const override { return {}; }
    void save(const QByteArray &) override { ++saves; }
    int saves = 0;
};

// Availability is fixed at construction. Notices and errors pile up in order, while a new tooltip
// replaces the last one. Tests play the user by emitting the tray's signals on it.
class FakeTray : public TrayPort
{
public:
    explicit FakeTray(bool available)
        : m_available(available)
    {
    }
    bool isAvailable() const override { return m_available; }
    void setTooltip(const QString &text) override { tooltip = text; }
    void showNotice(const QString &text) override { notices.append(text); }
    void showError(const QString &text) override { errors.append(text); }

    // Starts as the idle text, so waiting for "Tavoni" proves something only after the recording
    // text has been seen.
    QString tooltip = QStringLiteral("Tavoni");
    QStringList notices;
    QStringList errors;

private:
    bool m_available;
};

class QuitPath : public RecorderFixture
{
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        m_server = std::make_shared<ScriptedServer>();
        m_backend = std::make_unique<ScriptedBackend>(m_server);
        // The callback writes into this fixture, so the recorder has to be gone before the
        // fixture's members are.
        makeRecorder(*m_backend, { .samplesEncoded = [this](std::int64_t n) { m_encoded += n; } });
    }
    void TearDown() override
    {
        // The control was built on the window and on raw pointers to the tray and recorder, so it
        // goes before all of them.
        control.reset();
        window.reset();
        tray.reset();
        // The base resets the recorder here, while the backend still exists. Left to the
        // destructors, the backend, a member of the derived class, would go first.
        RecorderFixture::TearDown();
    }

    // Needs a live recorder, whose raw pointer goes to the control. A test that calls this again
    // resets the control and window first, because assigning the new tray destroys the one they
    // worked with.
    void makeShell(bool trayAvailable)
    {
        tray = std::make_unique<FakeTray>(trayAvailable);
        window = std::make_unique<MainWindow>(m_store);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const Rect minimum = minimumClientSize(toRect(area));
        // The rectangle is given by its edges: with a work area starting at 0 and a minimum width
        // of 800, left is 10 and right is 810.
        window->applyPlacement({ { area.left() + 10, area.top() + 10, area.left() + 10 + minimum.width(),
                                     area.top() + 10 + minimum.height() },
                                   true, false },
            true);
        control = std::make_unique<QuitControl>(*window,
            QuitControl::Ports { .recorder = recorder.get(),
                .tray = tray.get(),
                .checkForUpdates = [this] { ++updateChecks; },
                .exitApplication = [this] { ++exits; } });
        // The visual parent places the item in the scene but does not own it; the QObject parent
        // set as well makes the content item delete it.
        auto *root = new QQuickItem;
        root->setParentItem(window->contentItem());
        root->setParent(window->contentItem());
        // A failed ASSERT in a helper returns from the helper alone, so the calling test would
        // still go on.
        ASSERT_TRUE(window->isVisible());
    }

    QString startRecording(int n = 1)
    {
        const QString id = asset(n);
        // Counted per session: an earlier session's audio says nothing about this one's.
        m_encoded = 0;
        EXPECT_EQ(ok(QStringLiteral("start"), startArguments(id, microphone())).stringAt(u"state"), u"recording");
        // A session needs audio before it can be finished as completed.
        EXPECT_TRUE(test::spinUntil([&] { return m_encoded.load() >= 441; }));
        return id;
    }

    // Shared with the backend, so a test can set failStop on it in the middle of a session.
    std::shared_ptr<ScriptedServer> m_server;
    std::unique_ptr<ScriptedBackend> m_backend;
    std::atomic<std::int64_t> m_encoded { 0 };
    MemoryPlacementStore m_store;
    std::unique_ptr<FakeTray> tray;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QuitControl> control;
    int updateChecks = 0;
    int exits = 0;
};

// Covers the four pairings of tray and session on one recorder. Since n grows in idle cases too,
// the recorded sessions use assets 2 and 3 and do not collide.
TEST_F(QuitPath, ClosingTheWindowFollowsTheTrayAndTheSession)
{
    struct Case
    {
        const char *what;
        bool trayAvailable;
        bool recording;
        bool staysVisible;
        bool refused;
    };
    const Case cases[] = {
        { "tray, idle: hidden to the tray", true, false, false, false },
        { "tray, recording: hidden to the tray as well", true, true, false, false },
        { "no tray, recording: refused with a notice", false, true, true, true },
        { "no tray, idle: closes", false, false, false, false },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        makeShell(c.trayAvailable);
        ++n;
        if (c.recording)
            startRecording(n);
        window->close();
        test::drainEvents();
        // False for a hidden window and for a closed one alike, so this check does not tell the
        // two idle cases apart.
        EXPECT_EQ(window->isVisible(), c.staysVisible);
        EXPECT_EQ(tray->notices,
            c.refused ? QStringList { QStringLiteral("녹음을 먼저 마친 뒤 앱을 종료해주세요.") } : QStringList {});
        EXPECT_EQ(exits, 0);
        if (c.recording) {
            // The recorder is shared by the cases, so the session has to be completed before the
            // next one starts.
            ok(QStringLiteral("stop"), session(asset(n)));
            awaitPushed(QStringLiteral("completed"));
        }
        control.reset();
        window.reset();
        // awaitPushed searches the whole history. Without this, the third case would accept the
        // second case's "completed" snapshot and not wait for its own.
        pushed.clear();
    }
}

TEST_F(QuitPath, TheTrayBringsTheWindowBackAndShowsWhetherASessionRuns)
{
    makeShell(true);
    window->close();
    ASSERT_FALSE(window->isVisible());
    Q_EMIT tray->openRequested();
    EXPECT_TRUE(window->isVisible());

    startRecording();
    EXPECT_TRUE(test::spinUntil([&] { return tray->tooltip == u"Tavoni — 녹음 진행 중"; }));
    ok(QStringLiteral("stop"), session(asset(1)));
    EXPECT_TRUE(test::spinUntil([&] { return tray->tooltip == u"Tavoni"; }));

    Q_EMIT tray->updateCheckRequested();
    EXPECT_EQ(updateChecks, 1);
}

// The program's teardown order: the recorder goes first and its last drain still reaches the quit control and the
// tray, which must both be alive then (run it in a TAVONI_SANITIZE build to see a use after free).
TEST_F(QuitPath, DestroyingTheRecorderMidRecordingStillTellsTheTrayAndQuitControlItOutlives)
{
    makeShell(true);
    startRecording();
    ASSERT_TRUE(test::spinUntil([&] { return tray->tooltip == u"Tavoni — 녹음 진행 중"; }));

    // The control still holds its pointer to the recorder after this, and TearDown destroys the
    // control later.
    recorder.reset();

    // Checked without running the event loop, so the idle text must arrive during the recorder's
    // destruction.
    EXPECT_EQ(tray->tooltip, u"Tavoni");
}

// The program's native services as mirelo holds them, with a tray whose tooltips outlive it: destroyed mid-recording,
// the recorder goes first and its last drain still reaches the tray through the quit control (run it in a
// TAVONI_SANITIZE build to see a use after free when the order is wrong).
class HostTeardown : public RecorderFixture
{
protected:
    // Writes to a list shared with the fixture, so the texts can still be read once the services
    // have destroyed the tray.
    class TooltipLog final : public FakeTray
    {
    public:
        explicit TooltipLog(std::shared_ptr<QStringList> log)
            : FakeTray(true)
            , m_log(std::move(log))
        {
        }
        void setTooltip(const QString &text) override { m_log->append(text); }

    private:
        std::shared_ptr<QStringList> m_log;
    };

    std::shared_ptr<QStringList> tooltips = std::make_shared<QStringList>();
    MemoryPlacementStore m_store;
};

TEST_F(HostTeardown, DestroyedMidRecordingTheTraysLastTooltipIsIdle)
{
    ScriptedBackend backend(std::make_shared<ScriptedServer>());
    MainWindow window(m_store);
    // The services take the fixture's host end, so its call helpers reach their recorder, and the
    // fixture's own recorder stays null. The bus name belongs to no open connection, which gives a
    // disconnected one.
    auto services = std::make_unique<HostServices>(HostServices::Parts { .hostEnd = m_pair.host(),
        .soundServer = backend,
        .powerBus = QDBusConnection(QStringLiteral("tavoni-test-no-bus")),
        .makeTray = [this](const UpdaterBridge &) -> std::unique_ptr<TrayPort> {
            return std::make_unique<TooltipLog>(tooltips);
        } });
    QuitControl control(window, { .recorder = &services->recorder(), .tray = &services->tray() });
    EXPECT_EQ(ok(QStringLiteral("start"), startArguments(asset(1), microphone())).stringAt(u"state"), u"recording");
    // Waits for a duration above zero as well as the tooltip, so that audio has flowed before the
    // teardown; a missing duration counts as zero.
    ASSERT_TRUE(test::spinUntil([&] {
        return !pushed.empty() && pushed.back().intAt(u"durationMs").value_or(0) > 0
            && tooltips->contains(QStringLiteral("Tavoni — 녹음 진행 중"));
    }));

    // An explicit reset, because at the end of the scope the control, declared later, would be
    // destroyed before the services.
    services.reset();

    ASSERT_FALSE(tooltips->isEmpty());
    EXPECT_EQ(tooltips->back().toStdString(), "Tavoni");
}

TEST_F(QuitPath, SaveAndQuitWhilePausedCompletesTheSessionThenCloses)
{
    makeShell(true);
    const QString id = startRecording();
    ok(QStringLiteral("pause"), session(id));
    Q_EMIT tray->quitRequested();
    ASSERT_TRUE(test::spinUntil([&] { return exits == 1; }));
    EXPECT_EQ(awaitPushed(QStringLiteral("completed")).stringAt(u"sessionId"), id);
    // Once quitting, the tray no longer takes the close.
    EXPECT_TRUE(control->isQuitting());
    // Closing a QWindow destroys its platform window, while hiding keeps it, so a null handle
    // tells the two apart.
    EXPECT_EQ(window->handle(), nullptr) << "closed, not hidden to the tray";
    EXPECT_TRUE(tray->errors.isEmpty());
}

TEST_F(QuitPath, AFailingFinishIsShownAndTheProgramStays)
{
    makeShell(false);
    startRecording();
    // Set once the recording runs, so the start succeeds and the finish is what fails.
    m_server->failStop = true;
    control->requestQuit();
    ASSERT_TRUE(test::spinUntil([&] { return !tray->errors.isEmpty(); }));
    EXPECT_FALSE(tray->errors.front().isEmpty());
    // Lets events still queued after the error run, so a late exit would be counted before the
    // checks below.
    test::drainEvents();
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(control->isQuitting());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(QuitPath, TheSystemEndingTheSessionEndsTheProgramEvenIfTheFinishFails)
{
    int n = 0;
    for (const bool finishFails : { false, true }) {
        SCOPED_TRACE(finishFails ? "finish fails" : "finish succeeds");
        makeShell(true);
        startRecording(++n);
        m_server->failStop = finishFails;
        // Compared as a difference, since the store is shared by both rounds and may have been
        // saved to earlier.
        const int savesBefore = m_store.saves;
        control->endSession();
        ASSERT_TRUE(test::spinUntil([&] { return exits == 1; }));
        EXPECT_GT(m_store.saves, savesBefore) << "the placement is saved";
        // Holds in the failing round too: unlike requestQuit, this path exits without showing the
        // error.
        EXPECT_TRUE(tray->errors.isEmpty());
        EXPECT_FALSE(recorder->isActive());
        control.reset();
        window.reset();
        // The wait above looks for exactly 1, so the second round has to count from zero again.
        exits = 0;
        m_server->failStop = false;
    }
}

} // namespace
