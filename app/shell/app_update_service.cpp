#include "app/shell/app_update_service.h"

#include "platform/channels/method_channel.h"

namespace tavoni {

namespace {

const QString kChannel = QStringLiteral("com.tavoni.app/app_update");

} // namespace

QCoro::Task<bool> AppUpdateService::isSupported(channels::Messenger *messenger)
{
    if (!messenger)
        co_return false;
    const channels::MethodReply reply
        = co_await channels::MethodChannel(*messenger, kChannel).invoke(QStringLiteral("isSupported"));
    if (!reply.isSuccess() || reply.value().isNull())
        co_return false;
    if (const bool *supported = reply.value().getIf<bool>())
        co_return *supported;
    throw AppUpdateReplyError("isSupported answered something other than a boolean");
}

QCoro::Task<void> AppUpdateService::checkForUpdates(channels::Messenger *messenger)
{
    if (!messenger)
        co_return;
    // Every failure of the channel arrives as an error or "not implemented" reply: there is nothing to pass on.
    co_await channels::MethodChannel(*messenger, kChannel).invoke(QStringLiteral("checkForUpdates"));
}

} // namespace tavoni
