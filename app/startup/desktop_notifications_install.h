#pragma once

#include "app/startup/startup_services.h"

#include <QPointer>

#include <memory>

namespace tavoni {

class AuthStateSource;
class DesktopNotificationService;
class NotificationServer;

/// The run's desktop notifications: made when the start-up reaches them, over the desktop's notification server and
/// the run's container. Without a server they stay off and the start-up goes on.
class DesktopNotificationsInstall final : public DesktopNotificationsStartup
{
public:
    /// `server` and `auth` must outlive the run.
    DesktopNotificationsInstall(NotificationServer &server, AuthStateSource &auth);
    ~DesktopNotificationsInstall() override;

    QCoro::Task<void> initialize(state::Container &container) override;

    /// The service once made, for tests.
    DesktopNotificationService *service() const { return m_service.get(); }

private:
    NotificationServer &m_server;
    AuthStateSource &m_auth;
    std::unique_ptr<DesktopNotificationService> m_service;
};

} // namespace tavoni
