#pragma once

#include "platform/http/client.h"
#include "platform/http/interceptor.h"

namespace tavoni {

/// Holds a read and all its retries to one overall time budget: the read is sent again as a budgeted copy through
/// the same client, and the caller gets a receive time-out once the budget is spent, even mid back-off.
class RequestBudgetInterceptor final : public http::Interceptor
{
public:
    explicit RequestBudgetInterceptor(http::WeakClient client)
        : m_client(std::move(client))
    {
    }

    QCoro::Task<http::RequestStep> onRequest(http::Request request) override;

    /// Whether `request` is a plain read that gets a budget.
    static bool usesHoldBudget(const http::Request &request);

private:
    http::WeakClient m_client;
};

} // namespace tavoni
