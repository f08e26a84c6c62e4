// Whole sign-ins over the parts the app runs with: the hosted client against the fake authentication service and
// the fake backend's account routes on one port, the session and the code verifier in the credential store through
// the app's storages, the preferences in their file under a temporary data root, and the sign-in state and the
// sign-in links wired the way start-up wires them. A "restart" drops every one of them but the credential store and
// the data root. Every log line and every file under the data root is searched for each secret the run handled.

#include "app/data/local_data_wipe_service.h"
#include "app/data/local_database.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/auth_startup.h"
#include "app/providers/sign_in_verifier_probe.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/app_link_source.h"
#include "app/services/auth/secure_local_storage.h"
#include "app/services/auth/secure_pkce_storage.h"
#include "app/services/session/session_account_boundary.h"
#include "app/services/session/session_owner_guard.h"
#include "app/services/session/sign_out_intent.h"
#include "app/shell/force_update_gate.h"
#include "platform/async/spawn.h"
#include "platform/auth/hosted_auth_client.h"
#include "platform/auth/pkce.h"
#include "platform/http/client.h"
#include "platform/log/log.h"
#include "platform/paths/app_paths.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/container.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_secret_store.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/support/browser_redirect.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni::test {
namespace {

using enum AuthPhase;
using fakebackend::FakeAuthRoute;

/// What the link listener logs when no sign-in waits for a link.
const QString ignoredLink = QStringLiteral("[AuthCallback] 기다리는 로그인이 없어 주소를 무시");
const QUrl handOffPage(QStringLiteral("https://web.example/auth/desktop/"));

QString queryValue(const QUrl &url, const QString &key)
{
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

QString grantOf(const fakebackend::RecordedRequest &request)
{
    return QUrlQuery(QString::fromStdString(request.query)).queryItemValue(QStringLiteral("grant_type"));
}

class SignInEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataRoot.isValid());
        qputenv("TAVONI_DATA_DIR", dataRoot.path().toUtf8());
        // The service stamps expiries with the real clock; the client reads them against this one.
        time.clock.setNow(time::SystemClock().now());
        backend.start();
        setAccountBoundary(&boundary);
        log::setSink([this](const QString &line) { logLines << line; });
        async::setErrorSink([this](const QString &tag, const QString &message) { logLines << tag + message; });
        remember(QString::fromStdString(demo.password));
    }

    void TearDown() override
    {
        stopApp();
        setAccountBoundary(nullptr);
        log::setSink({});
        async::setErrorSink({});
        SignOutIntent::clear();
        // Idle connections to this test's server would keep its stop waiting for them.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
        qunsetenv("TAVONI_DATA_DIR");
        expectNoSecretOutsideTheCredentialStore();
    }

    /// Starts the sign-in part of a run as start-up does: the preferences read from their file, the client over the
    /// credential store, the link listener, then the sign-in state in the run's provider container.
    AuthNotifier &startApp()
    {
        preferences = std::make_unique<prefs::FilePreferences>(paths::dataRoot());
        // The device's records, which an account switch wipes.
        await(LocalDatabase::initialize(*preferences));
        links = std::make_unique<AppLinkSource>();
        startup = std::make_unique<AuthStartup>([this] { return initializeClient(); }, clientSlot, *links,
            AuthServices { .preferences = preferences.get(),
                .localData = &localData,
                .ownerGuard = &ownerGuard,
                .signInRedirect = handOffPage });
        await(startup->initializeClient());
        startup->startLinkListener();
        // The run's services as the composition root installs them, over this run's backend.
        const QUrl backendUrl(QString::fromStdString(runBackend->baseUrl()));
        state::Overrides overrides = neighbours.overrides();
        container = std::make_unique<state::Container>(
            std::move(overrides)
                .with(apiServiceProvider,
                    [this, backendUrl](state::Ref &ref) {
                        return new ApiService(ApiClient::make(
                            { backendUrl, *ref.watch(forceUpdateGateProvider), clientSlot, &ownerGuard }));
                    })
                .with(authServicesProvider,
                    [this](state::Ref &) { return state::Service<AuthServices>::borrowing(&startup->services()); }));
        AuthNotifier *notifier = startup->bind(*container, relay);
        EXPECT_TRUE(notifier);
        return *notifier;
    }

    /// Ends the run: nothing of it survives but the credential store and the data root.
    void stopApp()
    {
        drainEvents();
        container.reset();
        startup.reset();
        clientSlot.set(nullptr);
        events.reset();
        client.reset();
        verifierProbe.reset();
        links.reset();
        LocalDatabase::replaceForTests();
        preferences.reset();
        drainEvents();
    }

    QCoro::Task<void> initializeClient()
    {
        auto sessions = std::shared_ptr<SecureLocalStorage>(appSessionStorage(store, *preferences));
        sessionKey = sessions->sessionKey();
        auto verifiers = std::make_shared<SecurePkceStorage>(store);
        auth::HostedAuthOptions options;
        options.authUrl = QUrl(QString::fromStdString(runService->baseUrl()));
        options.sessionStorage = std::move(sessions);
        options.verifierStorage = verifiers;
        options.clock = &time.clock;
        options.timers = &time.timers;
        options.openUrl = [this](const QUrl &url) {
            openedUrls << url;
            remember(store.entry(verifierStorageKey).value_or(QString()));
            return true;
        };
        client = std::make_unique<auth::HostedAuthClient>(std::move(options));
        co_await client->initialize();
        events = client->subscribe([this](const auth::AuthEvent &event) {
            if (event.session)
                remember(*event.session);
        });
        clientSlot.set(client.get());
        verifierProbe = std::make_unique<StoredVerifierProbe>(*verifiers);
        startup->services().verifier = verifierProbe.get();
    }

    /// Plays the browser on `authorizeUrl`: the service approves without asking and sends the browser back to the
    /// hand-off page with a code, which is read from the redirect without following it.
    QString approvedCode(const QUrl &authorizeUrl)
    {
        const QUrl location = redirectTarget(authorizeUrl);
        EXPECT_EQ(location.adjusted(QUrl::RemoveQuery), handOffPage) << location.toString().toStdString();
        const QString code = queryValue(location, QStringLiteral("code"));
        EXPECT_FALSE(code.isEmpty()) << location.toString().toStdString();
        remember(code);
        return code;
    }

    /// Hands a link over as the host does when the hand-off page (or anything else) opens it, and lets it be taken.
    void deliver(const QString &link)
    {
        links->deliver(link);
        for (int i = 0; i < 20; ++i) {
            drainEvents();
            time.advance(time::Micros { 0 });
        }
    }
    static QString signInLink(const QString &code)
    {
        return QStringLiteral("com.tavoni.app://login-callback?code=") + code;
    }

    bool waitFor(const std::function<bool()> &done)
    {
        return spinUntil([&] {
            time.advance(time::Micros { 0 });
            return done();
        });
    }
    /// Lets pending answers and turns arrive without waiting for anything in particular.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            drainEvents();
            time.advance(time::Micros { 0 });
        }
    }
    static void finish(async::Future<void> work)
    {
        await([](async::Future<void> done) -> QCoro::Task<void> { co_await done; }(std::move(work)));
    }

    /// Waits for the first log line that contains `fragment`: the sign of work that leaves no other trace.
    bool waitForLog(const QString &fragment)
    {
        return waitFor([&] { return !logLines.filter(fragment).isEmpty(); });
    }

    const AuthState &state() const { return container->read(authProvider)->state(); }
    AuthPhase phase() const { return state().phase; }
    std::optional<QString> storedSession() const { return store.entry(sessionKey); }
    int grants(const QString &grant) const
    {
        int count = 0;
        for (const fakebackend::RecordedRequest &request : service.requests(FakeAuthRoute::Token))
            count += grantOf(request) == grant ? 1 : 0;
        return count;
    }

    void remember(const QString &secret)
    {
        if (!secret.isEmpty() && !secrets.contains(secret))
            secrets << secret;
    }
    void remember(const auth::Session &session)
    {
        remember(session.accessToken);
        remember(session.refreshToken);
        remember(QString::fromUtf8(session.json));
    }

    void expectNoSecretOutsideTheCredentialStore() const
    {
        for (const QString &line : logLines) {
            for (const QString &secret : secrets)
                EXPECT_FALSE(line.contains(secret)) << "a secret reached the log: " << line.toStdString();
        }
        QDirIterator files(dataRoot.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray content = file.readAll();
            for (const QString &secret : secrets)
                EXPECT_FALSE(content.contains(secret.toUtf8())) << "a secret was written to " << path.toStdString();
        }
    }

    // Made first and gone last: everything below reads time through it.
    async::ManualTime time;
    RecordingNeighbours neighbours;
    QTemporaryDir dataRoot;
    std::unique_ptr<prefs::FilePreferences> preferences;
    LocalDataWipeService localData;
    securestore::MemorySecretStore store;
    fakebackend::FakeBackend backend;
    fakebackend::FakeAuthService service { backend };
    fakebackend::FakeAccountRoutes accountRoutes { backend, service };
    const fakebackend::FakeAuthUser demo = service.demoUser();
    /// Where the next `startApp` sends its requests: the backend above unless a test moves to another.
    fakebackend::FakeBackend *runBackend = &backend;
    fakebackend::FakeAuthService *runService = &service;
    auth::AuthClientSlot clientSlot;
    SessionOwnerGuard ownerGuard;
    SessionAccountBoundary boundary { clientSlot, ownerGuard };
    AuthStateRelay relay;

    std::unique_ptr<AppLinkSource> links;
    std::unique_ptr<AuthStartup> startup;
    std::unique_ptr<auth::HostedAuthClient> client;
    auth::AuthEventSubscription events;
    std::unique_ptr<StoredVerifierProbe> verifierProbe;
    std::unique_ptr<state::Container> container;

    QString sessionKey;
    QList<QUrl> openedUrls;
    QStringList logLines;
    QStringList secrets;
};

TEST_F(SignInEndToEndTest, BrowserSignInOutlivesARestartAndItsRefreshesAreStored)
{
    AuthNotifier &notifier = startApp();
    EXPECT_EQ(notifier.state().phase, unauthenticated);

    // GIVEN a sign-in link that no sign-in waits for, THEN it is not exchanged
    deliver(signInLink(QStringLiteral("forged")));
    ASSERT_TRUE(waitForLog(ignoredLink));
    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_FALSE(state().errorMessage);
    EXPECT_TRUE(service.requests(FakeAuthRoute::Token).empty());

    // WHEN the user signs in with kakao in the browser
    finish(notifier.loginWithKakao());
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(phase(), authenticating);
    EXPECT_EQ(queryValue(openedUrls[0], QStringLiteral("provider")), QStringLiteral("kakao"));
    EXPECT_EQ(queryValue(openedUrls[0], QStringLiteral("redirect_to")), handOffPage.toString());
    const std::optional<QString> verifier = store.entry(verifierStorageKey);
    ASSERT_TRUE(verifier) << "the verifier is kept before the browser opens";
    EXPECT_EQ(queryValue(openedUrls[0], QStringLiteral("code_challenge")), auth::codeChallenge(*verifier));
    const QString code = approvedCode(openedUrls[0]);
    // … and the hand-off page opens the sign-in link, which the host forwards twice
    deliver(signInLink(code));
    deliver(signInLink(code));

    // THEN the user is in, the session is only in the credential store and the verifier is gone
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(state().userId, QString::fromStdString(demo.id));
    EXPECT_EQ(state().email, QString::fromStdString(demo.email));
    EXPECT_EQ(state().userName, QStringLiteral("데모 사용자"));
    ASSERT_TRUE(client->currentSession());
    const auth::Session signedIn = *client->currentSession();
    ASSERT_TRUE(waitFor([&] { return storedSession() == QString::fromUtf8(signedIn.json); }));
    EXPECT_FALSE(store.entry(verifierStorageKey));
    EXPECT_FALSE(preferences->value(sessionKey));
    EXPECT_EQ(grants(QStringLiteral("pkce")), 1);

    EXPECT_TRUE(QFile::exists(preferences->filePath()));

    // WHEN the app starts again
    stopApp();
    backend.clearLog();
    AuthNotifier &restarted = startApp();

    // THEN the stored session is restored for the same user
    EXPECT_EQ(restarted.state().phase, restoringSession);
    EXPECT_EQ(restarted.state().userId, QString::fromStdString(demo.id));
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(client->currentSession(), signedIn);
    // The restore's own consent question goes out with the restored token before anything below changes it.
    ASSERT_TRUE(waitFor([&] { return !backend.requestsTo("GET", "/api/v1/legal/required-reconsents").empty(); }));

    // WHEN the session is refreshed, and the service hands out an access token that is dead on arrival
    service.setAccessTokenTtl(std::chrono::seconds(0));
    const std::optional<auth::Session> rotated
        = await([](auth::AuthClient &c) -> QCoro::Task<std::optional<auth::Session>> {
              co_return co_await c.refreshSession();
          }(*client));
    service.setAccessTokenTtl(std::chrono::seconds(3600));

    // THEN the refresh token was rotated and the new session replaced the old one in the store
    ASSERT_TRUE(rotated);
    EXPECT_NE(rotated->refreshToken, signedIn.refreshToken);
    ASSERT_TRUE(waitFor([&] { return storedSession() == QString::fromUtf8(rotated->json); }));

    // WHEN the backend turns that access token away, THEN one refresh and one resend answer the request
    backend.clearLog();
    const SessionStatus status = await(container->read(apiServiceProvider)->getSessionStatus(false));
    EXPECT_EQ(status.accountStatus, QStringLiteral("active"));
    EXPECT_EQ(grants(QStringLiteral("refresh_token")), 1);
    const auto asked = backend.requestsTo("GET", "/api/v1/user/session");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].header("Authorization"), "Bearer " + rotated->accessToken.toStdString());

    // … and the store holds the session of that refresh, whose tokens the service accepts
    ASSERT_TRUE(client->currentSession());
    const auth::Session renewed = *client->currentSession();
    EXPECT_NE(renewed.refreshToken, rotated->refreshToken);
    EXPECT_EQ(asked[1].header("Authorization"), "Bearer " + renewed.accessToken.toStdString());
    EXPECT_EQ(service.isAccessTokenValid(renewed.accessToken.toStdString()), demo.id);
    ASSERT_TRUE(waitFor([&] { return storedSession() == QString::fromUtf8(renewed.json); }));
    EXPECT_EQ(phase(), authenticated);
}

TEST_F(SignInEndToEndTest, EmailSignInWithAWrongPasswordStaysOutAndARightOneMeetsTheConsentScreen)
{
    AuthNotifier &notifier = startApp();
    const QString email = QString::fromStdString(demo.email);
    const QString wrongPassword = QStringLiteral("wrong-") + QString::fromStdString(demo.password);
    remember(wrongPassword);

    // WHEN the password is wrong
    finish(notifier.loginWithEmail(email, wrongPassword));

    // THEN the login screen says so in Korean, and nothing was kept
    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(state().errorMessage, QStringLiteral("이메일 또는 비밀번호가 일치하지 않아요."));
    EXPECT_FALSE(client->currentSession());
    EXPECT_FALSE(storedSession());

    // GIVEN a sign-in link now, THEN it changes nothing
    deliver(signInLink(QStringLiteral("forged")));
    ASSERT_TRUE(waitForLog(ignoredLink));
    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(state().errorMessage, QStringLiteral("이메일 또는 비밀번호가 일치하지 않아요."));
    EXPECT_EQ(grants(QStringLiteral("pkce")), 0);

    // WHEN the server wants a consent and the right password is given
    accountRoutes.setRequiredConsents({ "terms" });
    finish(notifier.loginWithEmail(email, QString::fromStdString(demo.password)));

    // THEN the user is signed in, on the consent screen, and the session is stored
    ASSERT_TRUE(waitFor([&] { return phase() == needsConsent; }));
    EXPECT_EQ(state().pendingConsents, QStringList { QStringLiteral("terms") });
    EXPECT_EQ(state().userId, QString::fromStdString(demo.id));
    EXPECT_FALSE(state().errorMessage);
    ASSERT_TRUE(client->currentSession());
    const QString json = QString::fromUtf8(client->currentSession()->json);
    ASSERT_TRUE(waitFor([&] { return storedSession() == json; }));
    EXPECT_FALSE(preferences->getBool(consentResolvedKey));
}

TEST_F(SignInEndToEndTest, ACodeMadeForAnotherBrowserChangesNothingAndTheUsersOwnLinkStillSignsIn)
{
    AuthNotifier &notifier = startApp();
    finish(notifier.loginWithGoogle());
    ASSERT_EQ(openedUrls.size(), 1);
    const std::optional<QString> verifier = store.entry(verifierStorageKey);
    ASSERT_TRUE(verifier);

    // GIVEN a code someone else got for their own account and their own challenge
    const fakebackend::FakeAuthUser intruder = service.addUser("intruder@example.com", "intruder-password");
    remember(QStringLiteral("intruder-password"));
    service.approveAs(intruder.id);
    QUrl foreignAuthorize = openedUrls[0];
    QUrlQuery query(foreignAuthorize);
    query.removeAllQueryItems(QStringLiteral("code_challenge"));
    query.addQueryItem(QStringLiteral("code_challenge"), auth::codeChallenge(QString(64, QLatin1Char('x'))));
    foreignAuthorize.setQuery(query);
    const QString foreignCode = approvedCode(foreignAuthorize);

    // WHEN it arrives while this user's browser sign-in waits
    deliver(signInLink(foreignCode));
    ASSERT_TRUE(waitForLog(QStringLiteral("[AuthCallback] 세션 교환 실패")));

    // THEN the service refuses it for this device's verifier: nobody is signed in and nothing is stored
    EXPECT_EQ(grants(QStringLiteral("pkce")), 1);
    EXPECT_EQ(phase(), AuthPhase::authenticating);
    EXPECT_FALSE(state().errorMessage);
    EXPECT_FALSE(state().userId);
    EXPECT_FALSE(client->currentSession());
    EXPECT_FALSE(storedSession());
    EXPECT_EQ(store.entry(verifierStorageKey), verifier);

    // AND the user's own link, arriving after it, still signs the user in
    service.approveAs(service.demoUser().id);
    deliver(signInLink(approvedCode(openedUrls[0])));
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(state().userId, QString::fromStdString(service.demoUser().id));
}

TEST_F(SignInEndToEndTest, AJunkCodeEndsTheWaitingSignInButCannotBlockTheUsersOwnLink)
{
    AuthNotifier &notifier = startApp();
    finish(notifier.loginWithKakao());
    ASSERT_EQ(openedUrls.size(), 1);

    // GIVEN a link with a code the service never issued, opened by anyone on this machine
    deliver(signInLink(QStringLiteral("not-a-code")));

    // THEN the waiting sign-in ends with the sentence of a failed sign-in
    ASSERT_TRUE(waitFor([&] { return phase() == AuthPhase::unauthenticated; }));
    EXPECT_EQ(state().errorMessage, QStringLiteral("로그인을 마치지 못했어요. 다시 시도해 주세요."));

    // AND the browser's own link, arriving after it, still finishes the sign-in
    deliver(signInLink(approvedCode(openedUrls[0])));
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_TRUE(storedSession());
}

TEST_F(SignInEndToEndTest, TwoRunsOneAfterTheOtherWithTwoBackendsShareNoService)
{
    // GIVEN a run signed in against the first backend, then signed out and ended
    AuthNotifier &first = startApp();
    finish(first.loginWithEmail(QString::fromStdString(demo.email), QString::fromStdString(demo.password)));
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(state().userId, QString::fromStdString(demo.id));
    await(client->signOut());
    ASSERT_TRUE(waitFor([&] { return phase() == unauthenticated; }));
    stopApp();
    backend.clearLog();

    // WHEN a second run is made in this process against another backend and its own authentication service
    fakebackend::FakeBackend otherBackend;
    otherBackend.start();
    fakebackend::FakeAuthService otherService { otherBackend };
    fakebackend::FakeAccountRoutes otherRoutes { otherBackend, otherService };
    const fakebackend::FakeAuthUser otherDemo = otherService.demoUser();
    remember(QString::fromStdString(otherDemo.password));
    runBackend = &otherBackend;
    runService = &otherService;
    AuthNotifier &second = startApp();
    EXPECT_EQ(second.state().phase, unauthenticated);
    finish(second.loginWithEmail(QString::fromStdString(otherDemo.email), QString::fromStdString(otherDemo.password)));
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    const SessionStatus status = await(container->read(apiServiceProvider)->getSessionStatus(false));

    // THEN it signed in and asked only where it was pointed, with its own session
    EXPECT_EQ(status.accountStatus, QStringLiteral("active"));
    EXPECT_EQ(state().userId, QString::fromStdString(otherDemo.id));
    EXPECT_FALSE(otherBackend.requestsTo("GET", "/api/v1/user/session").empty());
    EXPECT_FALSE(otherService.requests(FakeAuthRoute::Token).empty());
    for (const fakebackend::RecordedRequest &request : backend.requests())
        ADD_FAILURE() << "the second run asked the first backend: " << request.method << ' ' << request.path;
    stopApp();
    http::threadNetworkManager().clearConnectionCache();
    otherBackend.stop();
    runBackend = &backend;
    runService = &service;
}

TEST_F(SignInEndToEndTest, AnAccountTheBackendNoLongerHasIsSignedOutHereWithoutAskingTheService)
{
    AuthNotifier &notifier = startApp();
    finish(notifier.loginWithEmail(QString::fromStdString(demo.email), QString::fromStdString(demo.password)));
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    ASSERT_TRUE(waitFor([&] { return storedSession().has_value(); }));
    backend.on("GET", "/api/v1/user/session", fakebackend::Reply::json(410, R"({"error":"ACCOUNT_GONE"})"));

    EXPECT_ANY_THROW(await(container->read(apiServiceProvider)->getSessionStatus(false)));

    ASSERT_TRUE(waitFor([&] { return phase() == unauthenticated; }));
    EXPECT_FALSE(client->currentSession());
    ASSERT_TRUE(waitFor([&] { return !storedSession(); }));
    settle();
    EXPECT_TRUE(service.requests(FakeAuthRoute::Logout).empty()) << "the service was asked to end the session";
}

TEST_F(SignInEndToEndTest, AVerifierTheCredentialStoreCannotKeepEndsTheBrowserSignInBeforeTheBrowserOpens)
{
    AuthNotifier &notifier = startApp();
    store.setFailure(
        securestore::MemorySecretStore::Operation::write, securestore::SecretStoreError::Kind::Unavailable);

    finish(notifier.loginWithKakao());

    EXPECT_TRUE(openedUrls.isEmpty());
    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(state().errorMessage, SecureLocalStorage::saveFailedMessage);
    store.setFailure(securestore::MemorySecretStore::Operation::write, std::nullopt);
}

} // namespace
} // namespace tavoni::test
