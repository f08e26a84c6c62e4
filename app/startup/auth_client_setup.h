#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <memory>

namespace tavoni {

namespace prefs {
class Preferences;
}

class SignInVerifierProbe;

/// Makes the process's authentication client over the desktop keychain and installs it, together with the backend
/// calls the app shell reaches without a constructor. Kept for the whole run.
class AuthClientSetup
{
public:
    /// `noticeContext` is the object the one-time "could not save the sign-in" notice is shown for.
    AuthClientSetup(prefs::Preferences &preferences, QObject *noticeContext);
    ~AuthClientSetup();

    /// Reads the stored session and installs the client; fails when the client cannot start.
    QCoro::Task<void> initialize();

    /// Tells whether a browser sign-in of an earlier run left its verifier behind; null before `initialize`.
    SignInVerifierProbe *verifierProbe() const;

private:
    struct Parts;
    prefs::Preferences &m_preferences;
    QPointer<QObject> m_noticeContext;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tavoni
