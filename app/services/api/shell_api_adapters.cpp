#include "app/services/api/shell_api_adapters.h"

#include "app/services/api/api_service.h"

namespace tavoni {

QCoro::Task<QVariantMap> ApiSessionRecheck::getSessionStatus()
{
    co_return co_await ApiService::getSessionStatus(false);
}

QCoro::Task<QVariantMap> ApiCapabilities::getCapabilities()
{
    co_return co_await ApiService::getCapabilities();
}

} // namespace tavoni
