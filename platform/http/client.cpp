/*
 * Turns a caller's request into one exchange: defaults are filled in first, then a coroutine walks
 * the request through the interceptors, sends it and walks the response or the failure through
 * them again. Client is a thin handle on a shared core, so a running exchange holds the core
 * itself and goes on when the handle is gone. A request step may answer or fail the request before
 * anything is sent. A rejection in a step ends the exchange at once; the error steps see only
 * failures of the transport.
 */
#include "platform/http/client.h"

#include "platform/http/transfer.h"
#include "platform/http/transport.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

#include <variant>
#include <vector>

namespace tavoni::http {

namespace detail {

// Shared by the copies of a client and by its running exchanges; a WeakClient only observes it.
struct ClientCore
{
    ClientOptions options;
    // Not owned. It turns null when the manager is destroyed, and transport then uses the calling
    // thread's manager.
    QPointer<QNetworkAccessManager> manager;
    std::vector<std::shared_ptr<Interceptor>> chain;
};

} // namespace detail

namespace {

// A base path of "/api/" and a request for "items?x=1" give "/api/items?x=1". An absolute URL
// comes back unchanged, so the resend of a prepared one is not joined again.
QUrl joined(const QUrl &base, const QUrl &url)
{
    if (!url.isRelative() || base.isEmpty())
        return url;
    QUrl result = base;
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString tail = url.path(QUrl::FullyEncoded);
    path += tail.startsWith(u'/') ? tail : u'/' + tail;
    // Both parts are read encoded and set in tolerant mode, so an escape such as "%2F" stays; the
    // default decoded mode would turn it into "%252F".
    result.setPath(path, QUrl::TolerantMode);
    result.setQuery(url.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    return result;
}

Micros orDefault(const std::optional<Micros> &value, Micros fallback)
{
    return value ? *value : fallback;
}

// The failure as the caller gets it: naming the request it ended, unless a step already named another (a resend's).
RequestFailure named(RequestFailure failure, const Request &request)
{
    if (failure.method().isEmpty())
        failure.setRequest(request.method, request.url.path());
    return failure;
}

// Outcome of one pass of a step or of the transport, kept out of catch blocks so the chain can await afterwards.
using Outcome = std::variant<Response, RequestFailure>;

QCoro::Task<Outcome> transport(QPointer<QNetworkAccessManager> manager, Request request)
{
    try {
        if (request.transport) {
            const async::Future<Response> sent = request.transport->send(request);
            co_return co_await sent;
        }
        co_return co_await detail::startTransfer(manager ? *manager : threadNetworkManager(), request);
    } catch (const RequestFailure &failure) {
        co_return failure;
    }
}

QCoro::Task<Response> runChain(std::shared_ptr<detail::ClientCore> core, Request request)
{
    // A copy, because an interceptor may be added to the core while this coroutine is suspended,
    // and that could move the elements the loops refer to.
    const std::vector<std::shared_ptr<Interceptor>> chain = core->chain;
    for (const auto &interceptor : chain) {
        RequestStep step = co_await interceptor->onRequest(request);
        if (auto *next = std::get_if<RequestStep::Next>(&step.outcome))
            request = std::move(next->value);
        else if (auto *resolved = std::get_if<RequestStep::Resolve>(&step.outcome))
            co_return std::move(resolved->response);
        else
            throw named(std::get<RequestStep::Reject>(step.outcome).failure, request);
    }

    Outcome outcome = co_await transport(core->manager, request);

    if (auto *response = std::get_if<Response>(&outcome)) {
        for (const auto &interceptor : chain) {
            ResponseStep step = co_await interceptor->onResponse(request, *response);
            if (auto *next = std::get_if<ResponseStep::Next>(&step.outcome))
                *response = std::move(next->value);
            else if (auto *resolved = std::get_if<ResponseStep::Resolve>(&step.outcome))
                co_return std::move(resolved->response);
            else
                throw named(std::get<ResponseStep::Reject>(step.outcome).failure, request);
        }
        co_return std::move(*response);
    }

    // Named before the error steps run, so they can read the method and path.
    RequestFailure failure = named(std::get<RequestFailure>(std::move(outcome)), request);
    for (const auto &interceptor : chain) {
        ErrorStep step = co_await interceptor->onError(request, failure);
        if (auto *next = std::get_if<ErrorStep::Next>(&step.outcome))
            failure = std::move(next->value);
        else if (auto *resolved = std::get_if<ErrorStep::Resolve>(&step.outcome))
            co_return std::move(resolved->response);
        else
            throw named(std::get<ErrorStep::Reject>(step.outcome).failure, request);
    }
    // An error step may have replaced the failure with one that names no request, so it is named
    // again.
    throw named(std::move(failure), request);
}

} // namespace

Client::Client(ClientOptions options, QNetworkAccessManager *manager)
    : m_core(std::make_shared<detail::ClientCore>())
{
    m_core->options = std::move(options);
    m_core->manager = manager;
}

void Client::addInterceptor(std::shared_ptr<Interceptor> interceptor)
{
    m_core->chain.push_back(std::move(interceptor));
}

const ClientOptions &Client::options() const
{
    return m_core->options;
}

Request Client::prepare(Request request) const
{
    const ClientOptions &defaults = m_core->options;
    request.url = joined(defaults.baseUrl, request.url);
    for (const auto &[name, value] : defaults.headers.entries()) {
        if (!request.headers.contains(name))
            request.headers.add(name, value);
    }
    // An explicit zero is a set value and stays, so a request can lift a limit the client sets.
    // Transfer reads the first three without a check, so they must be filled here.
    request.options.connectTimeout = orDefault(request.options.connectTimeout, defaults.connectTimeout);
    request.options.sendTimeout = orDefault(request.options.sendTimeout, defaults.sendTimeout);
    request.options.receiveTimeout = orDefault(request.options.receiveTimeout, defaults.receiveTimeout);
    request.options.deadline = orDefault(request.options.deadline, defaults.deadline);
    return request;
}

QCoro::Task<Response> Client::send(Request request) const
{
    return runChain(m_core, prepare(std::move(request)));
}

WeakClient Client::weak() const
{
    return WeakClient(m_core);
}

std::optional<Client> WeakClient::lock() const
{
    if (auto core = m_core.lock())
        return Client(std::move(core));
    return std::nullopt;
}

QNetworkAccessManager &threadNetworkManager()
{
    // Parented to the application object so it goes before Qt does; made again if a later application exists.
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        QCoreApplication *app = QCoreApplication::instance();
        // A QObject may only have a parent in its own thread, so on other threads the manager has
        // none.
        manager = new QNetworkAccessManager(app && app->thread() == QThread::currentThread() ? app : nullptr);
    }
    return *manager;
}

} // namespace tavoni::http
