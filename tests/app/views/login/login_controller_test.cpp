/*
 * Drives the login screen's controller and checks both ends of it: what the scripted client is
 * asked to do, and what the user gets to read. Requests go from the controller through the
 * notifier to the client, which records them; messages come back through the snack-bar host and
 * are gathered in `told`. Tests with several rows build a new controller for each row and drop it
 * before `nextRow`. The route test at the end needs none of this and works on a router alone.
 */
#include "app/shell/snack_bar_host.h"
#include "app/views/login/login_controller.h"
#include "platform/router/router.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/served_container.h"

namespace tavoni {
namespace {

using enum AuthPhase;

/// The login flow on the real sign-in notifier with a scripted client; what the user is told is read from the
/// snack-bar host.
class LoginControllerTest : public test::AuthFixture
{
protected:
    void SetUp() override
    {
        AuthFixture::SetUp();
        // A change that leaves no bar visible is skipped, so the hiding of a bar adds no entry to
        // `told`.
        QObject::connect(&snackBars(), &SnackBarHost::barChanged, &observer, [this] {
            if (snackBars().visible())
                told << snackBars().message();
        });
    }
    void TearDown() override
    {
        // Disconnected first, so that hiding the bar no longer calls the lambda. The controller
        // refers to the notifier that the base fixture built, so it goes before the base is torn
        // down.
        QObject::disconnect(&snackBars(), nullptr, &observer, nullptr);
        snackBars().hideCurrent();
        controller.reset();
        AuthFixture::TearDown();
    }

    // Each call builds a notifier and replaces the controller, so a reference from an earlier call
    // is dangling afterwards.
    LoginController &givenTheLoginScreen()
    {
        AuthNotifier &notifier = build();
        // Made as a screen of the run, so what it tells the user reaches the run's snack bars.
        controller = std::make_unique<LoginController>(run.screen);
        controller->setNotifier(&notifier);
        return *controller;
    }

    /// An e-mail sign-in that stays running until `release`.
    void givenARunningSignIn()
    {
        // The hold has to be in place before the sign-in starts, or the client could answer at
        // once and the `authenticating` phase would be over before a test could use it.
        client.passwordHold.emplace();
        controller->loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw"));
        ASSERT_TRUE(waitFor([&] { return phase() == authenticating; }));
    }
    // Completing the hold merely lets the sign-in go on; the caller still has to wait for the
    // phase to change.
    void release()
    {
        client.passwordHold->setValue();
        client.passwordHold.reset();
    }

    QObject observer;
    QStringList told;
    SnackBarHost &snackBars() { return *run.container.read(snackBarHostProvider); }

    test::ServedContainer run;
    std::unique_ptr<LoginController> controller;
};

TEST_F(LoginControllerTest, AnEmailSignInTakesTheTrimmedEmailAndThePasswordAsTypedAndRefusesEmptyFields)
{
    struct Row
    {
        const char *email;
        const char *password;
        // The sign-in the client receives; none when the user is told to fill in the form.
        std::optional<QPair<QString, QString>> signIn;
    };
    // The blanks around the e-mail go, tab and newline included, while those around the password
    // stay. An e-mail made of blanks alone is thus empty after trimming and refused, though a
    // password of three blanks is accepted.
    const Row rows[] = {
        { "  a@example.com \n", " pass word ", QPair<QString, QString>("a@example.com", " pass word ") },
        { "", "pw", std::nullopt },
        { " \t ", "pw", std::nullopt },
        { "a@example.com", "", std::nullopt },
        // Blanks are a password like any other.
        { "a@example.com", "   ", QPair<QString, QString>("a@example.com", "   ") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.email) + "/" + row.password);
        LoginController &login = givenTheLoginScreen();

        login.loginWithEmail(QString::fromUtf8(row.email), QString::fromUtf8(row.password));
        settle();

        if (row.signIn) {
            EXPECT_EQ(client.passwordSignIns, QList({ *row.signIn }));
            EXPECT_EQ(told, QStringList());
        } else {
            EXPECT_TRUE(client.passwordSignIns.isEmpty());
            EXPECT_EQ(told, QStringList({ LoginController::missingCredentialsMessage }));
            EXPECT_EQ(phase(), unauthenticated);
        }
        // `told` belongs to the fixture, not to the controller, so without this the next row would
        // be compared with this row's message as well.
        told.clear();
        controller.reset();
        nextRow();
    }
}

TEST_F(LoginControllerTest, EachProviderStartsItsOwnBrowserSignInAndAnUnknownOneNothing)
{
    for (const char *provider : { "kakao", "google", "apple", "mail" }) {
        SCOPED_TRACE(provider);
        LoginController &login = givenTheLoginScreen();

        login.login(QString::fromLatin1(provider));
        settle();

        // `mail` is the one name here that is no provider. Its request list stays empty, so
        // `first()` may be read for the known ones alone.
        const bool known = QByteArray(provider) != "mail";
        EXPECT_EQ(client.browserRequests.size(), known ? 1 : 0);
        if (known) {
            EXPECT_EQ(client.browserRequests.first().first, QString::fromLatin1(provider));
            EXPECT_TRUE(login.signingIn());
        }
        controller.reset();
        nextRow();
    }
}

TEST_F(LoginControllerTest, NothingStartsWhileASignInRuns)
{
    LoginController &login = givenTheLoginScreen();
    // Notes `signingIn()` at the moment of each signal. Connected before the sign-in starts, so
    // that the change to "yes" is caught; just the first and last entries are checked, which
    // leaves room for further signals in between.
    QStringList signingIn;
    QObject::connect(&login, &LoginController::authStateChanged, &observer,
        [&] { signingIn << (login.signingIn() ? "yes" : "no"); });
    givenARunningSignIn();
    ASSERT_TRUE(login.signingIn());

    login.login(QStringLiteral("kakao"));
    login.login(QStringLiteral("apple"));
    login.loginWithEmail(QStringLiteral("b@example.com"), QStringLiteral("other"));
    // Not even the empty form is told while a sign-in runs.
    login.loginWithEmail(QString(), QString());
    settle();

    EXPECT_EQ(client.browserRequests.size(), 0);
    // The one entry is the held sign-in from the helper; the attempt for the second address never
    // reached the client.
    EXPECT_EQ(client.passwordSignIns.size(), 1);
    EXPECT_EQ(told, QStringList());
    // The desktop starts no sign-in that can be called off.
    EXPECT_FALSE(login.canCancelPendingLogin());

    release();
    ASSERT_TRUE(waitFor([&] { return phase() != authenticating; }));
    EXPECT_FALSE(login.signingIn());
    EXPECT_EQ(signingIn.first(), QStringLiteral("yes"));
    EXPECT_EQ(signingIn.last(), QStringLiteral("no"));
}

TEST_F(LoginControllerTest, EveryStateChangeWithAMessageIsToldAlsoWhenItRepeatsTheLastOne)
{
    client.passwordAnswer = test::SignInClient::refusal("Invalid login credentials", "invalid_credentials");
    LoginController &login = givenTheLoginScreen();
    const QString wrongPassword = QStringLiteral("이메일 또는 비밀번호가 일치하지 않아요.");

    for (int attempt = 0; attempt < 2; ++attempt) {
        login.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("wrong"));
        // The phase alone would not do: at the second attempt it is still `unauthenticated` from
        // the first, and the wait would end at once. The count tells the attempts apart, and it
        // reaches 2 only if an identical message is shown again.
        ASSERT_TRUE(waitFor([&] { return phase() == unauthenticated && told.size() == attempt + 1; }));
    }
    // A browser sign-in that starts and ends without a message tells nothing more.
    client.browserOpens = true;
    login.login(QStringLiteral("google"));
    settle();

    EXPECT_EQ(told, QStringList({ wrongPassword, wrongPassword }));
}

TEST_F(LoginControllerTest, TheBrowserSignInFailureIsToldOnceAfterTheFirstFrame)
{
    for (const bool cameBackFailed : { true, false }) {
        SCOPED_TRACE(cameBackFailed);
        LoginController &login = givenTheLoginScreen();
        // Setting the flag must not show anything yet; the message waits for `firstFrameShown`,
        // and the second of the two calls below must not repeat it.
        login.setShowOAuthError(cameBackFailed);
        settle();
        EXPECT_EQ(told, QStringList());

        login.firstFrameShown();
        login.firstFrameShown();
        settle();

        EXPECT_EQ(told, cameBackFailed ? QStringList({ LoginController::oauthErrorMessage }) : QStringList());
        told.clear();
        controller.reset();
        nextRow();
    }
}

TEST(LoginControllerRouteTest, OnlyTheOAuthLoginErrorMarksAReturnFromAFailedBrowserSignIn)
{
    struct Case
    {
        const char *location;
        bool failed;
    } cases[] = {
        { "/login?login_error=oauth", true },
        { "/login?login_error=other", false },
        { "/login?error=oauth", false },
        { "/login", false },
    };
    // Key and value both have to match: `login_error=other` has the wrong value and `error=oauth`
    // the wrong key. A real router parses each location, so the query is read from an actual route
    // entry.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        router::RouterConfig config;
        config.routes = { { QStringLiteral("/login"), QStringLiteral("login"), QUrl() } };
        config.initialLocation = QString::fromLatin1(c.location);
        router::Router router(config);
        EXPECT_EQ(LoginController::reachedAfterFailedBrowserSignIn(router.top()), c.failed);
    }
    // Having no route at all counts as an ordinary visit, so a caller may pass the router's top
    // entry without checking it for null.
    EXPECT_FALSE(LoginController::reachedAfterFailedBrowserSignIn(nullptr));
}

} // namespace
} // namespace tavoni
