#pragma once

#include "platform/auth/auth_client.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace tavoni {

namespace prefs {
class Preferences;
}
namespace securestore {
class SecretStore;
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
        /// The credential store; null: the desktop keychain. Either way each of its operations is given up as
        /// unavailable after `securestore::secretStoreTimeLimit`. Must outlive this object.
        securestore::SecretStore *store = nullptr;
    };

    using Presenter = std::function<void(const QString &message)>;

    /// `slot` receives the client and must outlive this object.
    AuthClientSetup(prefs::Preferences &preferences, auth::AuthClientSlot &slot, Options options);
    ~AuthClientSetup();

    /// Reads the stored session and puts the client into the slot; fails when the client cannot start.
    QCoro::Task<void> initialize();

    /// Where the credential store's one notice of the run goes ("could not keep the sign-in"). The store may raise
    /// it before the app can show anything (while the client starts): it is held until a presenter is given.
    void presentNoticesWith(Presenter presenter);

    /// Tells whether a browser sign-in of an earlier run left its verifier behind; null before `initialize`.
    SignInVerifierProbe *verifierProbe() const;

private:
    struct Parts;
    struct Notices
    {
        Presenter presenter;
        QStringList held;
        void raise(const QString &message);
    };

    prefs::Preferences &m_preferences;
    auth::AuthClientSlot &m_slot;
    // Shared with the storage, whose last operations may end after this object.
    std::shared_ptr<Notices> m_notices = std::make_shared<Notices>();
    Options m_options;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tavoni
