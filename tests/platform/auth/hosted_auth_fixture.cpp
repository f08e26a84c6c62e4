/*
 * Sets up clients against a fake authentication service and watches that nothing secret is logged.
 * The constructor starts the backend and captures log lines and reported errors; the helpers that
 * make clients, sign in and follow redirects add each password, verifier, code and token they meet
 * to a list. TearDown then searches every captured line for every entry of that list.
 */
#include "tests/platform/auth/hosted_auth_fixture.h"

#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "tests/support/browser_redirect.h"

#include <QUrlQuery>

namespace tavoni::test {

QList<auth::AuthEventKind> EventRecorder::kinds() const
{
    QList<auth::AuthEventKind> result;
    for (const auth::AuthEvent &event : events)
        result.append(event.kind);
    return result;
}

HostedAuthTest::HostedAuthTest()
    : clock(time::SystemClock().now())
{
    backend.start();
    log::setSink([this](const QString &line) { logLines << line; });
    // Errors of detached work join the same list, so they are searched for secrets as well.
    async::setErrorSink([this](const QString &tag, const QString &message) { logLines << tag + message; });
    rememberSecret(QString::fromStdString(service.demoUser().password));
}

void HostedAuthTest::TearDown()
{
    // Runs pending events while the sinks still capture, so late lines are checked too. The sinks
    // hold `this` and must be gone before the fixture is.
    drainEvents();
    log::setSink({});
    async::setErrorSink({});
    for (const QString &line : std::as_const(logLines)) {
        for (const QString &secret : std::as_const(secrets))
            EXPECT_FALSE(line.contains(secret)) << "a secret reached the log: " << line.toStdString();
    }
}

std::unique_ptr<auth::HostedAuthClient> HostedAuthTest::makeClient(const QString &authUrl)
{
    auth::HostedAuthOptions options;
    options.authUrl = QUrl(authUrl.isEmpty() ? QString::fromStdString(service.baseUrl()) : authUrl);
    options.publishableKey = QString::fromLatin1(publishableKey);
    // Storages are shared between clients: a second client made by the same test finds the session
    // the first one stored.
    options.sessionStorage = sessions;
    options.verifierStorage = verifiers;
    options.clock = &clock;
    options.timers = &timers;
    options.openUrl = [this](const QUrl &url) {
        openedUrls.append(url);
        // Read at the moment of opening, since the stored verifier may change or go later. A
        // missing one is recorded as an empty string.
        const QString verifier = verifiers->items().value(QString::fromLatin1(auth::codeVerifierKey));
        verifiersWhenOpened << verifier;
        rememberSecret(verifier);
        // A test clears this flag to act out a browser that does not open.
        return browserOpens;
    };
    return std::make_unique<auth::HostedAuthClient>(std::move(options));
}

std::unique_ptr<auth::HostedAuthClient> HostedAuthTest::startClient(EventRecorder &recorder, const QString &authUrl)
{
    auto client = makeClient(authUrl);
    await(client->initialize());
    recorder.subscription = client->subscribe([this, &recorder](const auth::AuthEvent &event) {
        // Sessions that arrive by event, and not through signInDemo, bring tokens that must stay
        // out of the log too.
        if (event.session)
            rememberSession(*event.session);
        recorder.events.append(event);
    });
    // Lets events already posted for the new listener reach the recorder before the test goes on.
    drainEvents();
    return client;
}

auth::Session HostedAuthTest::signInDemo(auth::HostedAuthClient &client)
{
    const fakebackend::FakeAuthUser demo = service.demoUser();
    const auth::Session session
        = await(client.signInWithPassword(QString::fromStdString(demo.email), QString::fromStdString(demo.password)));
    rememberSession(session);
    return session;
}

QUrl HostedAuthTest::browserSignInLink(const QUrl &authorizeUrl)
{
    const QUrl location = test::redirectTarget(authorizeUrl);
    EXPECT_TRUE(location.toString().startsWith(redirectTarget().toString())) << location.toString().toStdString();

    QUrl link(QStringLiteral("com.tavoni.app://login-callback"));
    // Copies the whole query, so `?code=abc` on the redirect becomes `?code=abc` on the app's
    // link, and an error query is carried over in the same way.
    link.setQuery(QUrlQuery(location));
    rememberSecret(QUrlQuery(location).queryItemValue(QStringLiteral("code")));
    return link;
}

QUrl HostedAuthTest::redirectTarget() const
{
    return QUrl(QString::fromStdString(backend.baseUrl()) + QStringLiteral("/auth/desktop/"));
}

void HostedAuthTest::expectSignedOutWith(
    const auth::HostedAuthClient &client, const EventRecorder &recorder, const QList<auth::AuthEventKind> &kinds) const
{
    EXPECT_FALSE(client.currentSession());
    EXPECT_FALSE(sessions->stored());
    EXPECT_EQ(recorder.kinds(), kinds);
}

void HostedAuthTest::rememberSecret(const QString &secret)
{
    // Every string contains the empty one, so an empty secret would make TearDown fail on any
    // logged line.
    if (!secret.isEmpty() && !secrets.contains(secret))
        secrets << secret;
}

void HostedAuthTest::rememberSession(const auth::Session &session)
{
    rememberSecret(session.accessToken);
    rememberSecret(session.refreshToken);
    // The serialized session counts as a secret as a whole, besides its two tokens.
    rememberSecret(QString::fromUtf8(session.json));
}

} // namespace tavoni::test
