/*
 * Fails each push messaging call with the same runtime error.
 */
#include "app/services/telemetry/push_client.h"

#include <stdexcept>

namespace tavoni {

namespace {

[[noreturn]] void unavailable()
{
    throw std::runtime_error("push messaging is not available on this platform");
}

} // namespace

QCoro::Task<void> UnavailablePushClient::requestPermission()
{
    unavailable();
    // Never reached, but it makes the function a coroutine, so the error travels in the task and
    // surfaces when awaited.
    co_return;
}

QCoro::Task<std::optional<QString>> UnavailablePushClient::getToken()
{
    unavailable();
    co_return std::nullopt;
}

QCoro::Task<void> UnavailablePushClient::deleteToken()
{
    unavailable();
    co_return;
}

std::shared_ptr<void> UnavailablePushClient::subscribeTokenRefresh(std::function<void(QString)>)
{
    // No coroutine, so this one throws directly at the call.
    unavailable();
}

} // namespace tavoni
