/*
 * Checks sign-in from two sides: through the whole notifier built by the auth fixture, and through
 * the flows alone on a fake host. The notifier tests script the client, settler or backend first,
 * then build the notifier and start a sign-in; where a session arrives, they wait further, because
 * settling and the consent question go on after the login call is done. On the fake host, holds
 * stop a flow at an await while the test changes the session or the host, to show that the flow
 * looks again before it acts. Tables share one fixture across their rows, so nextRow separates the
 * rows.
 */
#include "app/navigation/app_navigation.h"
#include "app/providers/consent_gate.h"
#include "app/providers/session_restore.h"
#include "app/providers/sign_in_flows.h"
#include "app/providers/sign_in_messages.h"
#include "tests/app/providers/auth_flow_fakes.h"
#include "tests/support/auth_fixture.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace tavoni {
namespace {

using enum AuthPhase;

class SignInFlowsTest : public test::AuthFixture
{
};

// A readable answer from the server wins over the local record and rewrites it. An empty list
// enters and records true even where nothing was recorded; a list of two names asks for consent,
// shows both as pending and leaves no record, although true was stored before.
TEST_F(SignInFlowsTest, AnEmailSignInEntersByTheServersConsentAnswer)
{
    struct Row
    {
        std::string reconsents;
        // Nullopt starts the row with the key absent, which is a different case from a stored
        // false.
        std::optional<bool> localRecord;
        AuthPhase expected;
        QStringList pending;
        std::optional<bool> recordAfter;
    };
    const Row rows[] = {
        { R"({"required_reconsents":[]})", std::nullopt, authenticated, {}, true },
        { R"({"required_reconsents":["terms","privacy"]})", true, needsConsent, { "terms", "privacy" }, std::nullopt },
        // The question fails: the local record decides and is left as it was.
        { R"({"unexpected":true})", true, authenticated, {}, true },
        { R"({"unexpected":true})", std::nullopt, needsConsent, {}, std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.reconsents);
        answerReconsents(row.reconsents);
        // The third row ends with true recorded and the fourth must start with nothing, or its
        // unreadable answer would be decided by that leftover.
        preferences.remove(consentResolvedKey);
        if (row.localRecord)
            preferences.setBool(consentResolvedKey, *row.localRecord);
        // The check below reads the first recorded sign-in, so the calls of earlier rows must be
        // gone by then.
        client.passwordSignIns.clear();
        AuthNotifier &notifier = build();
        recordPhases(notifier);

        // Only the address is trimmed. The password reaches the client with its outer spaces,
        // since they may belong to it.
        finish(notifier.loginWithEmail(QStringLiteral("  a@example.com \n"), QStringLiteral(" pass word ")));
        ASSERT_TRUE(waitFor([&] { return phase() != authenticating; }));

        EXPECT_EQ(
            client.passwordSignIns.value(0), qMakePair(QStringLiteral("a@example.com"), QStringLiteral(" pass word ")));
        // Recording began after build, so this also shows that no other phase came between the
        // start-up and the sign-in.
        EXPECT_EQ(phases.first(), authenticating);
        EXPECT_EQ(phase(), row.expected);
        EXPECT_EQ(state().pendingConsents, row.pending);
        EXPECT_EQ(state().userId, QStringLiteral("a@example.com"));
        EXPECT_EQ(preferences.getBool(consentResolvedKey), row.recordAfter);
        nextRow();
    }
}

// A refusal with the code for wrong credentials gets a sentence of its own. An unreachable service
// and an exception that is no AuthError share the network message, so an unexpected throw does not
// leave the phase at authenticating.
TEST_F(SignInFlowsTest, AFailedEmailSignInReturnsToTheLoginScreenWithItsSentence)
{
    struct Row
    {
        const char *name;
        // A callable and not a value, so that a row can throw from inside the client's call.
        test::SignInClient::SessionAnswer answer;
        QString message;
    };
    const Row rows[] = {
        { "wrong password", test::SignInClient::refusal("Invalid login credentials", "invalid_credentials"),
            QStringLiteral("이메일 또는 비밀번호가 일치하지 않아요.") },
        { "service unreachable", test::SignInClient::unreachable(), signInNetworkMessage },
        { "anything else", []() -> auth::Session { throw std::runtime_error("socket closed"); }, signInNetworkMessage },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        client.passwordAnswer = row.answer;
        AuthNotifier &notifier = build();

        // No further wait is needed here: a failure is already in the state when the login future
        // is done.
        finish(notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw")));

        EXPECT_EQ(phase(), unauthenticated);
        EXPECT_EQ(state().errorMessage, row.message);
        nextRow();
    }
}

// The login future finishes once the browser is open, although the sign-in itself has not. The
// phase stays at authenticating until a later event ends it.
TEST_F(SignInFlowsTest, ABrowserSignInOpensTheProvidersPageAndWaitsForTheLink)
{
    AuthNotifier &notifier = build();

    finish(notifier.loginWithGoogle());

    ASSERT_EQ(client.browserRequests.size(), 1);
    EXPECT_EQ(client.browserRequests[0].first, QStringLiteral("google"));
    EXPECT_EQ(client.browserRequests[0].second, QUrl(QStringLiteral("https://web.example/auth/desktop/")));
    EXPECT_EQ(phase(), authenticating);
    EXPECT_FALSE(notifier.canCancelPendingLogin());

    // A base that carries a port and ends in a slash keeps the port and gets a single slash before
    // the path.
    EXPECT_EQ(signInRedirectFor(QStringLiteral("http://127.0.0.1:8787/")),
        QUrl(QStringLiteral("http://127.0.0.1:8787/auth/desktop/")));
}

// The opener can report that no browser opened, or the service can fail with an error. Both must
// end the sign-in at once, because no link will follow that could end it later.
TEST_F(SignInFlowsTest, ABrowserSignInThatCannotStartShowsWhy)
{
    struct Row
    {
        const char *name;
        // True in the second row, so that its message can come only from the failure.
        bool opens;
        std::optional<auth::AuthError> failure;
        QString message;
    };
    const Row rows[] = {
        { "no browser opened", false, std::nullopt, browserNotOpenedMessage },
        // The service's English text is never shown as it stands.
        { "service refused", true,
            auth::AuthError(auth::AuthError::Kind::Api, QStringLiteral("Request rate limit reached"), 429),
            QStringLiteral("잠시 후 다시 시도해주세요.") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        client.browserOpens = row.opens;
        client.browserFailure = row.failure;
        AuthNotifier &notifier = build();

        finish(notifier.loginWithKakao());

        EXPECT_EQ(phase(), unauthenticated);
        EXPECT_EQ(state().errorMessage, row.message);
        nextRow();
    }
}

// The session belongs to one account when settling begins and to another when it ends. Without a
// second look at the session, the state would name the first account while the client holds the
// second.
TEST_F(SignInFlowsTest, ASignInWhoseSessionChangedWhileSettlingIsDropped)
{
    AuthNotifier &notifier = build();
    // Engages the hold, so that settling stays unfinished until setValue is called below.
    settler.hold.emplace();

    finish(notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw")));
    // Shows that the flow has reached the settler for the first account. A swap made before that
    // would test another case.
    ASSERT_EQ(settler.settledFor, QStringList { "a@example.com" });
    client.events().setSession(test::makeSession(QStringLiteral("b@example.com"), QStringLiteral("b-token")));
    settler.hold->setValue();

    // A dropped transition changes no phase, so the log line is what can be waited for. Without
    // this wait the checks below would pass before the flow had gone on.
    ASSERT_TRUE(waitFor([&] {
        return logLines.contains(QStringLiteral("[auth] signedIn 처리 중 세션이 바뀜(로그아웃 등) — 낡은 전이 폐기"));
    }));
    // Dropping leaves the state as it was: the phase does not move and neither account is entered
    // as the user.
    EXPECT_EQ(phase(), authenticating);
    EXPECT_FALSE(state().userId);
}

// A settler that reports unclean records makes the flow give up the session it has just received
// and say why on the login screen.
TEST_F(SignInFlowsTest, ASignInOnAnUncleanDeviceIsRefused)
{
    settler.answer.recordsClean = false;
    AuthNotifier &notifier = build();

    finish(notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw")));

    ASSERT_TRUE(waitFor([&] { return phase() == unauthenticated; }));
    EXPECT_EQ(state().errorMessage, deviceNotClearedMessage);
    EXPECT_FALSE(client.currentSession());
    // No request shows the order: the settler's answer is judged before the server is asked about
    // consent.
    EXPECT_TRUE(backend.requestsTo("GET", "/api/v1/legal/required-reconsents").empty());
}

TEST_F(SignInFlowsTest, TheRouterFollowsTheSignInFromTheLoginScreen)
{
    struct Row
    {
        std::string reconsents;
        QString page;
    };
    for (const Row &row : { Row { R"({"required_reconsents":[]})", QStringLiteral("dashboard") },
             Row { R"({"required_reconsents":["terms"]})", QStringLiteral("consent") } }) {
        SCOPED_TRACE(row.page.toStdString());
        answerReconsents(row.reconsents);
        AuthNotifier &notifier = build();
        AppNavigation navigation(notifier);
        ASSERT_EQ(navigation.router()->top()->name(), QStringLiteral("login"));

        finish(notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw")));
        // The login future is done but the consent answer is still out, so the router cannot know
        // yet whether the dashboard or the consent page comes next.
        EXPECT_EQ(navigation.router()->top()->name(), QStringLiteral("login"));
        ASSERT_TRUE(waitFor([&] { return phase() != authenticating; }));

        EXPECT_EQ(navigation.router()->top()->name(), row.page);
        nextRow();
    }
}

/// The sign-in flows alone, with the restore and the consent gate they hand a signed-in user to.
class SignInFlowsAloneTest : public test::FlowFixture
{
protected:
    /// The flows of one run, as the notifier owns them.
    struct Run
    {
        Run(AuthFlowHost &host, prefs::Preferences &preferences)
            : consent(host)
            , handOver(host, preferences)
            , restore(host, consent, handOver.signOut, handOver.entry)
            , signIn(host, restore, consent, handOver.entry)
        {
        }
        // Members are constructed in the order they are declared here. SessionRestore takes the
        // gate and both parts of handOver, and SignInFlows takes the restore as well, so a field
        // must stay above those that use it.
        ConsentGate consent;
        test::HandOverFlows handOver;
        SessionRestore restore;
        SignInFlows signIn;
    };

    void SetUp() override
    {
        FlowFixture::SetUp();
        host.current.phase = unauthenticated;
        // The hook looks up run at each transition and does not hold on to one gate, so it still
        // reaches the right one after nextRow has replaced the run.
        host.afterTransition = [this] { run->consent.syncWithState(); };
    }

    /// A new run, signed out, with nothing recorded by an earlier row.
    void nextRow()
    {
        run = std::make_unique<Run>(host, preferences);
        host.current = AuthState();
        host.current.phase = unauthenticated;
        host.pending.reset();
        host.disposed = false;
        host.steps.clear();
        client.reset();
        verifier = {};
        // The recorded reason is kept behind static calls and belongs to no run. Left in place, it
        // would decide the next row's sign-out.
        SignOutIntent::clear();
    }

    static void finish(async::Future<void> work)
    {
        // The future is a parameter of the coroutine and not a capture, so it is moved into the
        // coroutine's frame and lives as long as the task.
        test::await([](async::Future<void> done) -> QCoro::Task<void> { co_await done; }(std::move(work)));
    }

    // Initialised in place so that a run exists before SetUp installs the hook that uses it. The
    // host and the preferences belong to the base class and are constructed earlier.
    std::unique_ptr<Run> run = std::make_unique<Run>(host, preferences);
};

// The recorded reason decides whether another flow is already answering for the sign-out. A stale
// session discarded here is ignored, but the same reason relayed ends the state. With
// accountGone410 two transitions follow, accountGone and then unauthenticated.
TEST_F(SignInFlowsAloneTest, TheClientsOwnSignOutEndsTheStateUnlessTheFlowThatCausedItAnswersForIt)
{
    struct Row
    {
        const char *name;
        std::optional<SignOutSource> recorded;
        bool relayed;
        AuthPhase before;
        QList<AuthPhase> after;
    };
    const Row rows[] = {
        { "no reason recorded", std::nullopt, false, authenticated, { unauthenticated } },
        { "refresh refused", SignOutSource::refreshFailed401, false, needsConsent, { unauthenticated } },
        { "account gone", SignOutSource::accountGone410, false, authenticated, { accountGone, unauthenticated } },
        { "stale session discarded here", SignOutSource::staleSessionDiscarded, false, authenticated, {} },
        { "stale session, relayed", SignOutSource::staleSessionDiscarded, true, authenticated, { unauthenticated } },
        { "signing out", SignOutSource::explicitLogout, false, signingOut, {} },
        { "entry refused", SignOutSource::deviceNotCleared, false, restoringSession, {} },
        { "account deleted", SignOutSource::accountDeletionFinalize, false, signingOut, {} },
        { "account gone, confirmed", SignOutSource::accountGoneConfirmed, false, signingOut, {} },
        { "already signed out", std::nullopt, false, unauthenticated, {} },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        nextRow();
        givenSignedIn(QStringLiteral("u1"), row.before);
        if (row.recorded)
            SignOutIntent::mark(*row.recorded);

        run->handOver.signOut.handleSignedOut(row.relayed);

        EXPECT_EQ(host.phases(), row.after);
        if (!row.after.isEmpty()) {
            EXPECT_FALSE(host.state().userId);
        }
    }
}

// The consent answer is held back while the session of u1 is replaced or removed. When it arrives,
// it must neither enter nor be recorded, or one account's consent would count for another.
TEST_F(SignInFlowsAloneTest, AConsentAnswerCountsOnlyForTheUserStillSignedIn)
{
    struct Row
    {
        const char *name;
        std::optional<QString> sessionMeanwhile;
    };
    for (const Row &row : { Row { "another account signed in", QStringLiteral("u2") }, Row { "signed out", {} } }) {
        SCOPED_TRACE(row.name);
        nextRow();
        host.transition(authenticating, QStringLiteral("login.email"));
        client.events().setSession(test::makeSession(QStringLiteral("u1"), QStringLiteral("u1-token")));
        host.asked.reconsentsHold.emplace();
        QCoro::Task<void> handling = run->signIn.handleSignedIn();
        // A QCoro task starts running when it is called, so settling for u1 has been asked for
        // already, and the handling now waits at the held consent question.
        ASSERT_EQ(settler.settledFor.last(), QStringLiteral("u1"));

        std::optional<auth::Session> meanwhile;
        if (row.sessionMeanwhile)
            meanwhile = test::makeSession(*row.sessionMeanwhile, QStringLiteral("other-token"));
        client.events().setSession(meanwhile);
        host.asked.reconsentsHold->setValue();
        test::await(std::move(handling));

        EXPECT_EQ(host.state().phase, authenticating);
        EXPECT_FALSE(preferences.contains(consentResolvedKey));
        EXPECT_EQ(host.asked.statusQuestions, 0);
        host.asked.reconsentsHold.reset();
    }
}

// A stored verifier is not enough: nobody may be signed in, and nothing may have changed by the
// time the store answers. A store that fails to answer counts as no, not as an error for the
// caller.
TEST_F(SignInFlowsAloneTest, AnEarlierRunsSignInLinkIsAwaitedOnlyWhileNothingElseCameFirst)
{
    struct Row
    {
        const char *name;
        // This runs before the question and whileAsking runs between the question and its answer,
        // so a row can break the condition at either moment.
        std::function<void(test::FakeFlowHost &, test::ScriptedVerifierProbe &)> given;
        std::function<void(test::FakeFlowHost &)> whileAsking;
        bool awaited;
    };
    const auto noChange = [](test::FakeFlowHost &) {};
    const Row rows[] = {
        { "signed out, the verifier stored", [](auto &, auto &) {}, noChange, true },
        { "signed in", [](auto &host, auto &) { host.current.phase = authenticated; }, noChange, false },
        { "the credential store cannot be read", [](auto &, auto &probe) { probe.fails = true; }, noChange, false },
        { "a sign-in began while it was asked", [](auto &, auto &) {},
            [](auto &host) { host.transition(authenticating, QStringLiteral("login.email")); }, false },
        { "the notifier went while it was asked", [](auto &, auto &) {}, [](auto &host) { host.disposed = true; },
            false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        nextRow();
        // Stored for every row, so that a false result comes from the row's own condition and not
        // from a missing verifier.
        verifier.stored = true;
        row.given(host, verifier);
        verifier.hold.emplace();

        QCoro::Task<bool> asking = run->signIn.awaitsSignInLink();
        row.whileAsking(host);
        verifier.hold->setValue();

        EXPECT_EQ(test::await(std::move(asking)), row.awaited);
    }
}

// The phase alone cannot decide this: two rows start from unauthenticated, and only the one whose
// browser sign-in began in this run shows the message. The flow therefore has to remember that it
// began one.
TEST_F(SignInFlowsAloneTest, ARefusedLinkEndsOnlyASignInThatWaitsForIt)
{
    struct Row
    {
        const char *name;
        std::function<void()> given;
        bool ends;
    };
    const Row rows[] = {
        { "a browser sign-in waits", [this] { finish(run->signIn.signInWithBrowser(QStringLiteral("google"))); },
            true },
        // The link of an earlier run's sign-in, or one anybody opened: nobody here asked for a sign-in.
        { "signed out, no browser sign-in began in this run", [] {}, false },
        { "signed out after a refused link ended this run's browser sign-in",
            [this] {
                finish(run->signIn.signInWithBrowser(QStringLiteral("google")));
                // This first refusal already ends the sign-in. The row then checks that another
                // one is still shown to the user and not just logged.
                run->signIn.signInLinkRefused();
            },
            true },
        { "an e-mail sign-in waits", [this] { host.transition(authenticating, QStringLiteral("login.email")); },
            false },
        { "a session arrived meanwhile",
            [this] {
                // The sign-in is still waiting by its phase, but a session is there, and a late
                // refusal must not undo it.
                finish(run->signIn.signInWithBrowser(QStringLiteral("google")));
                client.events().setSession(test::makeSession(QStringLiteral("u1"), QStringLiteral("t")));
            },
            false },
        { "signed in", [this] { givenSignedIn(QStringLiteral("u1")); }, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        nextRow();
        row.given();
        const AuthPhase before = host.state().phase;
        // The set-up makes transitions of its own, so both records are emptied to leave only what
        // the refusal under test adds.
        host.steps.clear();
        logLines.clear();

        run->signIn.signInLinkRefused();

        if (row.ends) {
            EXPECT_EQ(host.phases(), QList<AuthPhase> { unauthenticated });
            EXPECT_EQ(host.state().errorMessage, signInLinkRefusedMessage);
        } else {
            EXPECT_TRUE(host.steps.isEmpty());
            EXPECT_EQ(host.state().phase, before);
            EXPECT_FALSE(host.state().errorMessage);
        }
        // The line is expected once, for the signed-out row with no browser sign-in in this run.
        // Rows that end show a message instead, and rows in another phase are ignored without this
        // line.
        EXPECT_EQ(logLines.filter(QStringLiteral("거절된 로그인 주소는 기록만 한다")).size(),
            before == unauthenticated && !row.ends ? 1 : 0);
    }
}

} // namespace
} // namespace tavoni
