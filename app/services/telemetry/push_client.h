#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

/// The platform's push messaging client: this device's token and its changes. This desktop has none set up for
/// the app, so the run's client fails every call.
class PushClient
{
public:
    virtual ~PushClient() = default;

    virtual QCoro::Task<void> requestPermission() = 0;
    /// The device token; none when the platform has none yet.
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    /// Retires the device token, so the old one reaches nobody.
    virtual QCoro::Task<void> deleteToken() = 0;
    /// Calls `onToken` with each new token until the returned handle goes.
    virtual std::shared_ptr<void> subscribeTokenRefresh(std::function<void(QString token)> onToken) = 0;
};

/// The client of a platform without push messaging: every call fails at once.
class UnavailablePushClient final : public PushClient
{
public:
    QCoro::Task<void> requestPermission() override;
    QCoro::Task<std::optional<QString>> getToken() override;
    QCoro::Task<void> deleteToken() override;
    std::shared_ptr<void> subscribeTokenRefresh(std::function<void(QString token)> onToken) override;
};

} // namespace tavoni
