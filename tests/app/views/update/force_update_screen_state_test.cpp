/*
 * Checks the state behind the update screen without any QML: what a recheck's outcome does to the
 * gate and the message, and where the download button leads. confirmUpdated() starts a call on the
 * fake api, which the test ends by hand; once the events are drained, the gate is closed or a
 * message says why not. One raise of the gate is told from another by the pointer current()
 * returns. The last two tests cover the link helpers on their own.
 */
#include "app/views/update/force_update_screen_state.h"

#include "app/shell/download_page.h"
#include "app/shell/url_launcher.h"
#include "platform/http/request_failure.h"
#include "tests/support/event_loop.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tavoni {
namespace {

using http::RequestFailure;
using http::Response;
using test::drainEvents;

// Shown when no HTTP answer came: the connection failed, there is no client, or the error was of
// another kind.
const QString kCheckConnection = QStringLiteral("연결을 확인해주세요.");
// Shown when the server still asks for the update, or the gate was raised again during the check.
const QString kStillRequired = QStringLiteral("아직 업데이트가 필요해요.");
// Shown for an HTTP error whose body holds no error code the app recognises.
const QString kTryLater = QStringLiteral("잠시 뒤 다시 확인해 주세요.");

// Text that does not parse gives an invalid QVariant.
QVariant json(const char *text)
{
    return QJsonDocument::fromJson(text).toVariant();
}

std::exception_ptr httpFailure(int status, QVariant body)
{
    return std::make_exception_ptr(
        RequestFailure(RequestFailure::Kind::BadResponse, QString(), Response { status, std::move(body), {} }));
}

class ForceUpdateScreenStateTest : public ::testing::Test
{
protected:
    ForceUpdateScreenStateTest()
    {
        // Members are initialised before this body runs, so `screen` already exists when the gate
        // is raised.
        gate.activate(QStringLiteral("https://store.example/app"));
        raised = gate.current();
    }

    std::unique_ptr<ForceUpdateScreenState> givenScreen(SessionRecheckApi *backend)
    {
        return std::make_unique<ForceUpdateScreenState>(ForceUpdateScreenState::Dependencies {
            &gate, backend, &launcher, downloadPageUrl(QStringLiteral("https://web.example")) });
    }

    // The gate and both fakes are declared before `screen`, whose initialiser takes pointers to
    // them; it is also destroyed before them.
    ForceUpdateGate gate { nullptr };
    ForceUpdateInfoPtr raised;
    test::FakeSessionRecheckApi api;
    test::FakeUrlLauncher launcher;
    std::unique_ptr<ForceUpdateScreenState> screen = givenScreen(&api);
};

TEST_F(ForceUpdateScreenStateTest, TurnsEveryRecheckAnswerIntoAMessageOrAClosedGate)
{
    // The error code in the body decides, not the status: 400 with APP_UPDATE_REQUIRED counts like
    // 426. A known backend error such as 404 NOT_FOUND closes the gate, as the server got past the
    // version check, but the same code inside an array is not recognised and leaves the gate up.
    const struct
    {
        const char *name;
        std::function<void(test::PendingCalls<SessionStatus> &)> answer;
        QString message; // empty: the gate closed
    } cases[] = {
        { "the server accepts the version", [](auto &c) { c.answerLast({}); }, {} },
        { "no answer at all",
            [](auto &c) {
                c.failLast(std::make_exception_ptr(RequestFailure(RequestFailure::Kind::ConnectionError, "down")));
            },
            kCheckConnection },
        { "426 asks for the update",
            [](auto &c) { c.failLast(httpFailure(426, json(R"({"error":"APP_UPDATE_REQUIRED"})"))); }, kStillRequired },
        { "another status that still asks for the update",
            [](auto &c) { c.failLast(httpFailure(400, json(R"({"error":"APP_UPDATE_REQUIRED"})"))); }, kStillRequired },
        { "a proxy's page", [](auto &c) { c.failLast(httpFailure(502, QStringLiteral("<html>Bad Gateway</html>"))); },
            kTryLater },
        { "a code the backend never sends",
            [](auto &c) { c.failLast(httpFailure(500, json(R"({"error":"SOMETHING_NEW"})"))); }, kTryLater },
        { "a known code that is not in an object",
            [](auto &c) { c.failLast(httpFailure(404, json(R"([{"error":"NOT_FOUND"}])"))); }, kTryLater },
        { "the backend's own error: it accepted the version",
            [](auto &c) { c.failLast(httpFailure(404, json(R"({"error":"NOT_FOUND"})"))); }, {} },
        { "a failure that is not an HTTP one",
            [](auto &c) { c.failLast(std::make_exception_ptr(std::runtime_error("body is not an object"))); },
            kCheckConnection },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case closes the gate and a refused one leaves a message, so each case gets a
        // new raise and a new screen.
        gate.activate(std::nullopt);
        raised = gate.current();
        screen = givenScreen(&api);

        screen->confirmUpdated();
        EXPECT_TRUE(screen->checking());
        c.answer(api.calls);
        drainEvents();

        EXPECT_FALSE(screen->checking());
        EXPECT_EQ(screen->message(), c.message);
        // The gate is up exactly when there is a message, and it is then still the raise from
        // before the check.
        EXPECT_EQ(gate.shown(), !c.message.isEmpty());
        if (gate.shown())
            EXPECT_EQ(gate.current(), raised);
    }
}

TEST_F(ForceUpdateScreenStateTest, AGateRaisedAgainDuringTheRecheckIsNotClosedByItsAnswer)
{
    screen->confirmUpdated();
    gate.activate(std::nullopt); // another request met a 426 meanwhile
    // Not the raise the check began with. The good answer speaks for the older one, so the gate
    // stays up.
    const ForceUpdateInfoPtr again = gate.current();
    api.calls.answerLast({});
    drainEvents();

    EXPECT_EQ(gate.current(), again);
    EXPECT_EQ(screen->message(), kStillRequired);
    EXPECT_FALSE(screen->checking());
}

TEST_F(ForceUpdateScreenStateTest, ATapWhileCheckingIsIgnoredAndANewCheckClearsTheMessage)
{
    screen->confirmUpdated();
    screen->confirmUpdated();
    EXPECT_EQ(api.calls.count(), 1);
    api.calls.failLast(httpFailure(502, QString()));
    drainEvents();
    ASSERT_EQ(screen->message(), kTryLater);

    // The old message goes as soon as the new check starts, before any answer has come.
    screen->confirmUpdated();
    EXPECT_EQ(api.calls.count(), 2);
    EXPECT_EQ(screen->message(), QString());
}

TEST_F(ForceUpdateScreenStateTest, AnAnswerAfterTheScreenWentAwayChangesNothing)
{
    screen->confirmUpdated();
    // Parking takes the gate away while the call is pending. The successful answer then neither
    // drops the parked gate nor writes a message.
    gate.holdWhileRecording(QStringLiteral("screen"), true);
    api.calls.answerLast({});
    drainEvents();
    EXPECT_EQ(gate.parked(), raised) << "the parked gate stays raised";
    EXPECT_EQ(screen->message(), QString());

    screen->confirmUpdated(); // still marked checking: ignored
    screen.reset();
    gate.holdWhileRecording(QStringLiteral("screen"), false);
    auto next = givenScreen(&api);
    // This call loses its screen before it ends; draining the events after its failure gives a
    // late result the chance to do harm, and the gate must be as it was.
    next->confirmUpdated();
    next.reset(); // the screen is destroyed while its check runs
    api.calls.failLast(httpFailure(426, json(R"({"error":"APP_UPDATE_REQUIRED"})")));
    drainEvents();
    EXPECT_EQ(gate.current(), raised);
}

TEST_F(ForceUpdateScreenStateTest, WithoutABackendClientTheRecheckAsksForAConnection)
{
    // A missing client is treated like a lost connection, and the gate stays up.
    screen = givenScreen(nullptr);
    screen->confirmUpdated();
    drainEvents();
    EXPECT_EQ(screen->message(), kCheckConnection);
    EXPECT_TRUE(gate.shown());
}

TEST_F(ForceUpdateScreenStateTest, OpensTheBuildsDownloadPageAndNeverTheStoreLink)
{
    // The fixture raised the gate with a store link, but the page opened comes from the web host
    // in the screen's dependencies.
    screen->openDownload();
    EXPECT_EQ(launcher.opened, QList<QUrl>({ QUrl(QStringLiteral("https://web.example/download/linux")) }));
}

TEST(DownloadPage, JoinsTheWebHostAndThePlatformsPath)
{
    // A slash at the end of the host is not doubled, and blanks around it are dropped.
    const struct
    {
        const char *host;
        const char *page;
    } cases[] = {
        { "https://web.example", "https://web.example/download/linux" },
        { "https://web.example/", "https://web.example/download/linux" },
        { " http://127.0.0.1:8787 ", "http://127.0.0.1:8787/download/linux" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(downloadPageUrl(QString::fromUtf8(c.host)), QUrl(QString::fromUtf8(c.page))) << c.host;
}

TEST(UrlLauncher, OpensOnlyAbsoluteWebLinks)
{
    // A link needs the http or https scheme and a host: the bare path has no scheme, the last row
    // has no host, and the other refused ones carry a different scheme.
    const struct
    {
        const char *url;
        bool openable;
    } cases[] = {
        { "https://web.example/download/linux", true },
        { "http://127.0.0.1:8787/download/linux", true },
        { "file:///etc/passwd", false },
        { "/download/linux", false },
        { "javascript:alert(1)", false },
        { "market://details?id=app", false },
        { "https:///no-host", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isExternallyOpenable(QUrl(QString::fromUtf8(c.url))), c.openable) << c.url;
}

} // namespace
} // namespace tavoni
