#pragma once

#include "platform/auth/auth_client.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace tavoni {

namespace prefs {
class Preferences;
}

class SignInVerifierProbe;

/// Makes the run's authentication client over the desktop keychain and puts it into the run's client slot. Kept for
/// the whole run.
class AuthClientSetup
{
public:
    /// What the client is made with: the build's authentication service unless a test points elsewhere.
    struct Options
    {
        QUrl authUrl;
        QString publishableKey;
    };

    /// `noticeContext` is the object the one-time "could not save the sign-in" notice is shown for; `slot` receives
    /// the client and must outlive this object.
    AuthClientSetup(
        prefs::Preferences &preferences, QObject *noticeContext, auth::AuthClientSlot &slot, Options options);
    ~AuthClientSetup();

    /// Reads the stored session and puts the client into the slot; fails when the client cannot start.
    QCoro::Task<void> initialize();

    /// Tells whether a browser sign-in of an earlier run left its verifier behind; null before `initialize`.
    SignInVerifierProbe *verifierProbe() const;

private:
    struct Parts;
    prefs::Preferences &m_preferences;
    QPointer<QObject> m_noticeContext;
    auth::AuthClientSlot &m_slot;
    Options m_options;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tavoni
