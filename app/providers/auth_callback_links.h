#pragma once

#include "platform/auth/auth_client.h"
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

namespace tavoni {

class AppLinkSource;
class AuthNotifier;

/// Trades the code of a sign-in link ("com.tavoni.app://login-callback?code=…") for a session. Any program on the
/// machine can open a link of the app's scheme, so a link is exchanged only while a browser sign-in waits for one
/// (the sign-in notifier decides), and each code at most once per run. Kept for the whole run; UI thread only.
class AuthCallbackLinks : public QObject
{
    Q_OBJECT
public:
    /// `client` (where the authentication client is found) must outlive this object.
    explicit AuthCallbackLinks(const auth::AuthClientSlot &client, QObject *parent = nullptr)
        : QObject(parent)
        , m_client(client)
    {
    }

    /// Starts taking the links `source` receives, the start link included; later calls do nothing. Links wait in
    /// the source until the notifier is known.
    void start(AppLinkSource &source);
    /// The notifier that tells whether a sign-in waits for its link, and hears of a refused code.
    void setNotifier(AuthNotifier *notifier);

    /// The scheme and host of the sign-in link; path and query are not compared.
    static bool isOurCallback(const QUrl &link);

    /// Exchanges the link's code while a sign-in waits for it, else does nothing. Fails with the client's failure;
    /// a failure that may pass (no answer) forgets the code, so the same link can be tried again.
    QCoro::Task<void> exchange(QUrl link);

private:
    void takeLinks();
    QCoro::Task<void> exchangeQuietly(QUrl link);

    const auth::AuthClientSlot &m_client;
    QPointer<AppLinkSource> m_source;
    QPointer<AuthNotifier> m_notifier;
    QSet<QString> m_exchangedCodes;
};

} // namespace tavoni
