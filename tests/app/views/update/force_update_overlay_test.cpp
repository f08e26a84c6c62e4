/*
 * Drives the overlay's QML with the app's gate and with fake recheck and launcher services,
 * through one sequence: raised, a failed recheck, hidden for a recording, shown anew and closed by
 * an accepted recheck. The gate is read from the scene's own container, so raising it there is
 * what the overlay reacts to. A recheck stays pending until the test ends it through `api.calls`,
 * and drainEvents() then lets the result reach the screen.
 */
#include "app/services/api/shell_api_adapters.h"
#include "app/shell/force_update_gate.h"
#include "app/shell/url_launcher.h"
#include "platform/http/request_failure.h"
#include "tests/support/event_loop.h"
#include "tests/support/qml_scene.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::drainEvents;

class ForceUpdateOverlayTest : public ::testing::Test
{
protected:
    // The fakes are lent to the container, not given, so they are declared before `qml`: members
    // die in reverse order, and the scene goes first.
    test::FakeSessionRecheckApi api;
    test::FakeUrlLauncher launcher;
    test::QmlScene qml { state::Overrides()
                             .with(sessionRecheckProvider,
                                 [this](state::Ref &) { return state::Service<SessionRecheckApi>::borrowing(&api); })
                             .with(urlLauncherProvider,
                                 [this](state::Ref &) { return state::Service<UrlLauncher>::borrowing(&launcher); }) };
};

TEST_F(ForceUpdateOverlayTest, TheUpdateScreenCoversTheAppWhileTheGateHolds)
{
    ForceUpdateGate &gate = *qml.container.read(forceUpdateGateProvider);
    ASSERT_TRUE(qml.load("ForceUpdateOverlay {}"));
    EXPECT_EQ(qml.find("forceUpdateScreen"), nullptr);

    // The gate is given a store link, yet the download button below opens the web download page.
    gate.activate(QStringLiteral("https://store.example/app"));
    ASSERT_NE(qml.find("forceUpdateScreen"), nullptr);
    EXPECT_EQ(qml.textOf("forceUpdateTitle"), QStringLiteral("새로운 버전이 나왔어요"));
    EXPECT_EQ(
        qml.textOf("forceUpdateBody"), QStringLiteral("더 나은 사용 경험을 위해 앱을 최신 버전으로 업데이트해주세요."));
    EXPECT_EQ(qml.textOf("downloadButton"), QStringLiteral("새 버전 내려받기"));
    EXPECT_EQ(qml.textOf("confirmUpdatedButton"), QStringLiteral("업데이트를 마쳤어요"));
    EXPECT_FALSE(qml.find("forceUpdateMessage")->isVisible());

    qml.click(qml.find<QObject>("downloadButton"));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(launcher.opened.first().path().endsWith(QStringLiteral("/download/linux")));

    // No answer has come yet, so the button is off and the spinner runs while the call is pending.
    qml.click(qml.find<QObject>("confirmUpdatedButton"));
    EXPECT_FALSE(qml.find("confirmUpdatedButton")->isEnabled());
    EXPECT_TRUE(qml.find<QObject>("confirmSpinner")->property("running").toBool());
    api.calls.failLast(std::make_exception_ptr(
        http::RequestFailure(http::RequestFailure::Kind::ConnectionError, QStringLiteral("offline"))));
    drainEvents();
    EXPECT_EQ(qml.textOf("forceUpdateMessage"), QStringLiteral("연결을 확인해주세요."));

    gate.activate(std::nullopt); // replaced: the same screen keeps its message
    EXPECT_EQ(qml.textOf("forceUpdateMessage"), QStringLiteral("연결을 확인해주세요."));

    // The hold hides the screen without closing the gate, so the release brings it back, as a new
    // screen without the earlier message.
    gate.holdWhileRecording(QStringLiteral("screen"), true);
    drainEvents();
    EXPECT_EQ(qml.find("forceUpdateScreen"), nullptr) << "a live recording is never covered";
    gate.holdWhileRecording(QStringLiteral("screen"), false);
    ASSERT_NE(qml.find("forceUpdateScreen"), nullptr);
    EXPECT_EQ(qml.textOf("forceUpdateMessage"), QString()) << "a new screen after the recording";

    qml.click(qml.find<QObject>("confirmUpdatedButton"));
    // An answer without an error means the server accepts this version, which closes the gate.
    api.calls.answerLast({});
    drainEvents();
    EXPECT_FALSE(gate.shown());
    EXPECT_EQ(qml.find("forceUpdateScreen"), nullptr);
}

} // namespace
} // namespace tavoni
