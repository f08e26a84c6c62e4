#include "app/services/upload/share_receive_service.h"

#include "app/services/installed_service.h"

namespace tavoni {

bool ShareReceiveService::clearsSharesOn(std::optional<SignOutSource> source)
{
    if (!source)
        return false;
    switch (*source) {
    case SignOutSource::explicitLogout:
    case SignOutSource::accountDeletionFinalize:
    case SignOutSource::accountGoneConfirmed:
    case SignOutSource::accountGone410:
        return true;
    default:
        return false;
    }
}

void ShareReceiveService::clearAccountState(std::optional<SignOutSource> source)
{
    if (!clearsSharesOn(source))
        return;
    // No share ever arrives here, so there is no registry to empty and no copy to delete.
}

const state::ServiceProvider<ShareReceiveService> shareReceiveServiceProvider { QStringLiteral("shareReceiveService"),
    state::Lifetime::KeepAlive, requireInstalled<ShareReceiveService>("the share receiver") };

} // namespace tavoni
