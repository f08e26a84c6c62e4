/*
 * Feeds sign-in links from the app link source into a session exchange. Links are taken only once
 * both the source and the notifier are known, so either may be set first; after that linksPending
 * triggers the taking, and a matching link starts its own exchange. The exchange asks the notifier
 * whether a sign-in waits, drops a code already tried, hands the link to the client and reports a
 * refusal back to the notifier.
 */
#include "app/providers/auth_callback_links.h"

#include "app/providers/auth_notifier.h"
#include "app/services/app_link_source.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <QUrlQuery>

namespace tavoni {

namespace {

const QString authCallbackLinksTag = QStringLiteral("[AuthCallback] ");

} // namespace

void AuthCallbackLinks::start(AppLinkSource &source)
{
    if (m_source)
        return;
    m_source = &source;
    connect(&source, &AppLinkSource::linksPending, this,
        async::guarded(authCallbackLinksTag, this, &AuthCallbackLinks::takeLinks));
    takeLinks();
}

void AuthCallbackLinks::setNotifier(AuthNotifier *notifier)
{
    m_notifier = notifier;
    // Links that came before the notifier was set wait in the source; without this call they would
    // stay there until the next linksPending.
    takeLinks();
}

bool AuthCallbackLinks::isOurCallback(const QUrl &link)
{
    return link.scheme() == u"com.tavoni.app" && link.host() == u"login-callback";
}

void AuthCallbackLinks::takeLinks()
{
    if (!m_source || !m_notifier)
        return;
    for (const QString &text : m_source->takePendingLinks()) {
        const QUrl link(text);
        if (isOurCallback(link))
            async::spawn(exchangeQuietly(link), authCallbackLinksTag);
    }
}

QCoro::Task<void> AuthCallbackLinks::exchangeQuietly(QUrl link)
{
    try {
        co_await exchange(std::move(link));
    } catch (...) {
        // Logged by the exchange; the sign-in's state tells the user.
    }
}

QCoro::Task<void> AuthCallbackLinks::exchange(QUrl link)
{
    // Held weakly, since either object may be destroyed while the exchange is suspended.
    const QPointer<AuthCallbackLinks> self(this);
    const QPointer<AuthNotifier> notifier = m_notifier;
    bool awaited = false;
    if (notifier)
        awaited = co_await notifier->awaitsSignInLink();
    if (!self)
        co_return;
    if (!awaited) {
        log::write(authCallbackLinksTag + QStringLiteral("기다리는 로그인이 없어 주소를 무시: ")
            + describeLinkForLog(link.toString()));
        co_return;
    }
    const QString code = QUrlQuery(link).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (!code.isEmpty()) {
        if (m_exchangedCodes.contains(code))
            co_return;
        // Recorded before the exchange is awaited, so a second copy of the link arriving meanwhile
        // is dropped. A link without a code skips this and still goes to the client.
        m_exchangedCodes.insert(code);
    }

    auth::AuthClient *client = m_client.get();
    std::exception_ptr failure;
    bool refused = false;
    bool issuedForAnotherSignIn = false;
    try {
        if (!client)
            throw auth::AuthError(auth::AuthError::Kind::SessionMissing, QStringLiteral("no authentication client"));
        co_await client->exchangeCodeFromLink(link);
    } catch (const auth::AuthError &e) {
        failure = std::current_exception();
        refused = e.kind() == auth::AuthError::Kind::Api;
        // The code belongs to another browser's challenge: it says nothing about the sign-in waiting here.
        issuedForAnotherSignIn = e.code() == u"bad_code_verifier";
        log::write(authCallbackLinksTag + QStringLiteral("세션 교환 실패: ") + e.message());
    } catch (...) {
        failure = std::current_exception();
        log::write(authCallbackLinksTag + QStringLiteral("세션 교환 실패: ") + async::describeFailure(failure));
    }
    if (!failure)
        co_return;
    // A code the service refused is spent; one that got no answer may still be good.
    if (self && !refused)
        m_exchangedCodes.remove(code);
    // An Api refusal with bad_code_verifier sets both flags: the code stays recorded, the waiting
    // sign-in goes on, and the failure is still rethrown.
    if (refused && !issuedForAnotherSignIn && notifier)
        notifier->signInLinkRefused();
    std::rethrow_exception(failure);
}

} // namespace tavoni
