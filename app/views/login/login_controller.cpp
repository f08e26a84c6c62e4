/*
 * Connects the login screen to an AuthNotifier: calls from QML start or cancel sign-ins there, and
 * its state changes come back through onAuthStateChanged() as error messages and property updates.
 * The sign-in state itself is not copied; signingIn() and canCancelPendingLogin() ask the notifier
 * at the time of the call. The e-mail form's flag and the one-time browser sign-in error are kept
 * here, apart from the notifier.
 */
#include "app/views/login/login_controller.h"

#include "app/providers/auth_notifier.h"
#include "app/shell/error_presenter.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/router.h"

namespace tavoni {

namespace {

const QString logTag = QStringLiteral("[login] ");

} // namespace

LoginController::LoginController(QObject *parent)
    : QObject(parent)
{
}

QObject *LoginController::notifier() const
{
    return m_notifier.data();
}

void LoginController::setNotifier(QObject *notifier)
{
    async::guard(logTag, [&] {
        // An object of another class becomes null here, which leaves the controller without a
        // notifier.
        auto *auth = qobject_cast<AuthNotifier *>(notifier);
        if (auth == m_notifier)
            return;
        // Without this the previous notifier, if still alive, would go on showing its errors on
        // this screen.
        QObject::disconnect(m_stateConnection);
        m_notifier = auth;
        if (auth)
            m_stateConnection = connect(auth, &AuthNotifier::stateChanged, this,
                async::guarded(logTag, this, &LoginController::onAuthStateChanged));
        Q_EMIT notifierChanged();
        // signingIn and canCancelPendingLogin are read from the notifier, so a new one can change
        // both. onAuthStateChanged() is not called, so a message the new notifier already carries
        // is not shown.
        Q_EMIT authStateChanged();
    });
}

bool LoginController::signingIn() const
{
    return m_notifier && m_notifier->state().phase == AuthPhase::authenticating;
}

bool LoginController::canCancelPendingLogin() const
{
    return m_notifier && m_notifier->canCancelPendingLogin();
}

void LoginController::setShowOAuthError(bool show)
{
    if (show == m_showOAuthError)
        return;
    m_showOAuthError = show;
    Q_EMIT showOAuthErrorChanged();
}

void LoginController::login(const QString &provider)
{
    async::guard(logTag, [&] {
        if (!m_notifier || signingIn())
            return;
        using Start = async::Future<void> (AuthNotifier::*)();
        // Stays null when the name matches none of the three, which ends the call before anything
        // is spawned.
        Start start = nullptr;
        if (provider == QLatin1String("kakao"))
            start = &AuthNotifier::loginWithKakao;
        else if (provider == QLatin1String("google"))
            start = &AuthNotifier::loginWithGoogle;
        else if (provider == QLatin1String("apple"))
            start = &AuthNotifier::loginWithApple;
        if (!start)
            return;
        // A failed sign-in arrives as the state's error message; only a broken flow is left for the log.
        async::spawn((m_notifier.data()->*start)(), logTag);
    });
}

void LoginController::loginWithEmail(const QString &email, const QString &password)
{
    async::guard(logTag, [&] {
        if (!m_notifier || signingIn())
            return;
        // An e-mail of blanks alone counts as empty, while a password of blanks passes, since it
        // is not trimmed.
        const QString trimmed = email.trimmed();
        if (trimmed.isEmpty() || password.isEmpty()) {
            ErrorPresenter::show(this, missingCredentialsMessage);
            return;
        }
        async::spawn(m_notifier->loginWithEmail(trimmed, password), logTag);
    });
}

void LoginController::cancelPendingLogin()
{
    async::guard(logTag, [&] {
        if (m_notifier)
            m_notifier->cancelPendingLogin();
    });
}

void LoginController::toggleEmailForm()
{
    async::guard(logTag, [&] {
        m_emailFormShown = !m_emailFormShown;
        Q_EMIT emailFormShownChanged();
    });
}

// showOAuthError has to be set before this call. Setting it later still updates the property but
// shows no message.
void LoginController::firstFrameShown()
{
    async::guard(logTag, [&] {
        if (m_firstFrameSeen)
            return;
        // Set whether or not there is an error to tell, so a second call does nothing.
        m_firstFrameSeen = true;
        if (m_showOAuthError)
            ErrorPresenter::show(this, oauthErrorMessage);
    });
}

void LoginController::onAuthStateChanged()
{
    // Every change that carries a message is told, also when it repeats the one before: each is a new failure.
    const QString message = m_notifier ? m_notifier->state().errorMessageOrEmpty() : QString();
    if (!message.isEmpty())
        ErrorPresenter::show(this, message);
    Q_EMIT authStateChanged();
}

// A null page gives false, and so does a "login_error" that is absent or has another value.
bool LoginController::reachedAfterFailedBrowserSignIn(router::RoutePage *page)
{
    return async::guard(logTag, [&] {
        return page && page->query().value(QStringLiteral("login_error")).toString() == QLatin1String("oauth");
    });
}

} // namespace tavoni
