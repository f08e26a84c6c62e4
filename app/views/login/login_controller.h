#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace router {
class RoutePage;
}

class AuthNotifier;

/// The login screen's flow: starts the browser and e-mail sign-ins, keeps the e-mail form's open flag, and shows
/// every error message the sign-in state carries as a snack bar. Lives as long as the screen.
class LoginController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The sign-in notifier (`ProviderHandle { provider: "auth" }.notifier`); nothing starts while it is unset.
    Q_PROPERTY(QObject *notifier READ notifier WRITE setNotifier NOTIFY notifierChanged)
    /// A sign-in is running: the sign-in buttons are disabled and the progress line shows.
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY authStateChanged)
    /// The running sign-in can be called off from here.
    Q_PROPERTY(bool canCancelPendingLogin READ canCancelPendingLogin NOTIFY authStateChanged)
    /// The screen was reached because a browser sign-in could not be finished; told once after the first frame.
    Q_PROPERTY(bool showOAuthError READ showOAuthError WRITE setShowOAuthError NOTIFY showOAuthErrorChanged)
    /// The e-mail form is open.
    Q_PROPERTY(bool emailFormShown READ emailFormShown NOTIFY emailFormShownChanged)

public:
    static inline const QString oauthErrorMessage = QStringLiteral("로그인을 마치지 못했어요. 다시 시도해 주세요.");
    static inline const QString missingCredentialsMessage = QStringLiteral("이메일과 비밀번호를 입력해주세요");

    explicit LoginController(QObject *parent = nullptr);

    QObject *notifier() const;
    void setNotifier(QObject *notifier);
    bool signingIn() const;
    bool canCancelPendingLogin() const;
    bool showOAuthError() const { return m_showOAuthError; }
    void setShowOAuthError(bool show);
    bool emailFormShown() const { return m_emailFormShown; }

    /// Starts the browser sign-in of "kakao", "google" or "apple"; any other name, or a sign-in already running,
    /// does nothing.
    Q_INVOKABLE void login(const QString &provider);
    /// Signs in with the form's texts: the e-mail without surrounding blanks, the password as typed. Either one
    /// empty is told to the user and nothing starts.
    Q_INVOKABLE void loginWithEmail(const QString &email, const QString &password);
    Q_INVOKABLE void cancelPendingLogin();
    Q_INVOKABLE void toggleEmailForm();
    /// The screen's first frame is on screen; the browser sign-in failure, if any, is told now and never again.
    Q_INVOKABLE void firstFrameShown();

    /// Whether `page` was reached because a browser sign-in could not be finished: the sign-in redirect then
    /// sends the user to the login page with "login_error=oauth".
    Q_INVOKABLE static bool reachedAfterFailedBrowserSignIn(tavoni::router::RoutePage *page);

Q_SIGNALS:
    void notifierChanged();
    void authStateChanged();
    void showOAuthErrorChanged();
    void emailFormShownChanged();

private:
    void onAuthStateChanged();

    QPointer<AuthNotifier> m_notifier;
    QMetaObject::Connection m_stateConnection;
    bool m_showOAuthError = false;
    bool m_firstFrameSeen = false;
    bool m_emailFormShown = false;
};

} // namespace tavoni
