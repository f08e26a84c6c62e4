#pragma once

#include "app/core/account_boundary.h"
#include "platform/async/serial_chain.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class PushClient;

namespace prefs {
class Preferences;
}

/// Keeps the backend's record of this device's push token in step with the signed-in account: registers it after
/// each sign-in and follows its changes, has the backend forget it at sign-out and then retires the device token,
/// remembering an unfinished retirement across restarts. Registrations and deletions run one after another in the
/// order asked for. Never fails towards its callers: each failure is logged by kind and swallowed. It also holds
/// the navigation a tapped push message leaves for the dashboard. UI thread only; what it is given must outlive
/// it.
class PushService
{
public:
    struct Parts
    {
        prefs::Preferences &preferences;
        PushClient &client;
        /// Registers `token` for the current account with the backend.
        std::function<QCoro::Task<void>(QString token)> registerOnServer;
        /// Has the backend forget `token`, as the account of `accessToken` when given.
        std::function<QCoro::Task<void>(QString token, std::optional<QString> accessToken)> unregisterOnServer;
        /// Replaces the screens with `location`.
        std::function<void(QString location)> go;
        /// Lays `location` over the current screen.
        std::function<void(QString location)> push;
        /// Keeps the first-launch intro away for the rest of the run.
        std::function<void()> suppressIntro;
    };

    static inline const QString retirePendingKey = QStringLiteral("push_device_token_retire_pending_v1");
    static constexpr std::chrono::seconds tokenReadLimit { 5 };
    static constexpr std::chrono::seconds tokenDeleteLimit { 10 };

    explicit PushService(Parts parts);
    ~PushService();
    PushService(const PushService &) = delete;
    PushService &operator=(const PushService &) = delete;

    /// Queues the registration for the account signed in now; completes when it has run.
    QCoro::Task<void> registerToken();
    /// Marks the device token for retirement at once, then queues the server's forgetting of it and the retirement.
    QCoro::Task<void> deleteServerToken(std::optional<QString> accessToken);
    /// Stops following token changes.
    void unregisterToken();

    bool hasPendingNavigation() const;
    /// Opens what the tapped message pointed at, once.
    void consumePendingNavigation();
    void clearPendingNavigation();
    /// What an opened push message asks the dashboard to show; no message reaches this desktop.
    void holdNavigation(QString taskId, std::optional<QString> action);

private:
    QCoro::Task<void> registerInLine(AccountStamp stamp);
    QCoro::Task<void> deleteServerTokenInLine(std::optional<QString> accessToken);
    QCoro::Task<void> retirePendingInLine();
    QCoro::Task<bool> retireDeviceTokenInLine();
    QCoro::Task<std::optional<QString>> readToken();
    void setRetirePending(bool pending);

    Parts m_parts;
    async::SerialChain m_chain;
    std::shared_ptr<void> m_refreshSubscription;
    std::optional<AccountStamp> m_subscriptionStamp;
    std::optional<QString> m_pendingTaskId;
    std::optional<QString> m_pendingAction;
    std::shared_ptr<PushService *> m_self;
};

} // namespace tavoni
