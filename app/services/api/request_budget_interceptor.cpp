/*
 * Runs a qualifying read as a nested send through the same client and races it against one
 * 30-second limit. The copy carries a stopwatch, which keeps this step from wrapping it again and
 * tells the retry step how much time is gone. The nested outcome then settles the outer request.
 */
#include "app/services/api/request_budget_interceptor.h"

#include "app/services/api/request_extras.h"
#include "app/services/api/request_kinds.h"
#include "platform/async/delay.h"

#include <chrono>

namespace tavoni {

namespace {

constexpr time::Micros budget = std::chrono::seconds(30);

} // namespace

bool RequestBudgetInterceptor::usesHoldBudget(const http::Request &request)
{
    static const QByteArrayList reads { "GET", "HEAD", "OPTIONS" };
    const time::Micros receive = request.options.receiveTimeout.value_or(time::Micros(0));
    // A receive time-out that is unset, zero or above 30 s keeps the read out of the budget;
    // exactly 30 s is still in.
    return reads.contains(request.method.toUpper()) && !extraIsTrue(request, extras::skipRetry)
        && !isBinaryUpload(request) && !isEventStream(request) && receive.count() > 0 && receive <= budget;
}

QCoro::Task<http::RequestStep> RequestBudgetInterceptor::onRequest(http::Request request)
{
    const std::optional<http::Client> client = m_client.lock();
    // The stopwatch check ends the recursion, since the copy sent below passes through this step
    // as well.
    if (request.extras.contains(QLatin1String(extras::retryClock)) || !usesHoldBudget(request) || !client)
        co_return http::RequestStep::next(std::move(request));

    const RetryStopwatchPtr stopwatch = apiRetryStopwatchFactory()();
    // The copy gets its own token, so a spent budget cancels the nested send without touching the
    // caller's token; the link carries a cancel by the caller over, with its reason.
    const async::CancelToken budgetToken;
    async::CancelRegistration link;
    if (request.cancelToken) {
        link = request.cancelToken->onCancel([budgetToken, caller = *request.cancelToken] {
            if (!budgetToken.isCancelled())
                budgetToken.cancel(caller.reason());
        });
    }

    http::Request copy = request;
    copy.cancelToken = budgetToken;
    copy.extras.insert(QLatin1String(extras::retryClock), QVariant::fromValue(stopwatch));

    try {
        const async::Future<http::Response> sent = async::toFuture(client->send(std::move(copy)));
        http::Response response = co_await async::withTimeout(sent, budget);
        stopwatch->stop();
        co_return http::RequestStep::resolve(std::move(response));
    } catch (const http::RequestFailure &failure) {
        stopwatch->stop();
        co_return http::RequestStep::reject(failure);
    } catch (const async::TimeoutError &) {
        stopwatch->stop();
        // Ends the nested send, or the back-off wait it is in, since the copy carries this token.
        budgetToken.cancel(QStringLiteral("조회 요청의 누적 대기 한도 초과"));
        co_return http::RequestStep::reject(http::RequestFailure(
            http::RequestFailure::Kind::ReceiveTimeout, QStringLiteral("조회 요청의 누적 대기 한도를 넘었습니다")));
    } catch (...) {
        stopwatch->stop();
        throw;
    }
}

} // namespace tavoni
