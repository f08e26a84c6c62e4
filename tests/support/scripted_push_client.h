#pragma once

#include "app/services/telemetry/push_client.h"
#include "platform/async/future.h"

#include <QStringList>

#include <deque>
#include <stdexcept>

namespace tavoni::test {

/// A push messaging client as a platform that has one behaves, scripted: the token it reads, whether deleting it
/// fails, and reads held until the test lets them go. Every call is noted in order.
class ScriptedPushClient final : public PushClient
{
public:
    QCoro::Task<void> requestPermission() override
    {
        calls << QStringLiteral("permission");
        co_return;
    }
    QCoro::Task<std::optional<QString>> getToken() override
    {
        calls << QStringLiteral("getToken");
        if (holdReads) {
            held.emplace_back();
            async::Future<void> released = held.back().future();
            co_await released;
        }
        const std::optional<QString> current = token;
        co_return current;
    }
    QCoro::Task<void> deleteToken() override
    {
        calls << QStringLiteral("deleteToken");
        if (deleteFails)
            throw std::runtime_error("the messaging service refused");
        co_return;
    }
    std::shared_ptr<void> subscribeTokenRefresh(std::function<void(QString)> onToken) override
    {
        calls << QStringLiteral("subscribe");
        auto subscription = std::make_shared<std::function<void(QString)>>(std::move(onToken));
        subscriptions.push_back(subscription);
        return subscription;
    }

    /// Lets the oldest held token read finish.
    void releaseRead()
    {
        async::Promise<void> next = held.front();
        held.pop_front();
        next.setValue();
    }
    /// How many refresh subscriptions are alive.
    int liveSubscriptions() const
    {
        int live = 0;
        for (const auto &subscription : subscriptions)
            live += subscription.expired() ? 0 : 1;
        return live;
    }

    std::optional<QString> token = QStringLiteral("device-token-1");
    bool deleteFails = false;
    bool holdReads = false;
    QStringList calls;
    std::deque<async::Promise<void>> held;
    std::vector<std::weak_ptr<std::function<void(QString)>>> subscriptions;
};

} // namespace tavoni::test
