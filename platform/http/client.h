#pragma once

#include "platform/http/interceptor.h"
#include "platform/http/request.h"
#include "platform/http/request_failure.h"

#include <qcoro/qcorotask.h>

#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tavoni::http {

/// What a client fills into every request that does not say otherwise.
struct ClientOptions
{
    /// Joined in front of a request's relative URL (its path is kept as a prefix).
    QUrl baseUrl;
    /// Time-outs of zero or less mean no limit.
    Micros connectTimeout { 0 };
    Micros sendTimeout { 0 };
    Micros receiveTimeout { 0 };
    /// The whole exchange of a request that is not streamed; every request has one unless this is set to zero.
    Micros deadline { std::chrono::seconds(120) };
    /// Added to every request that has no header of that name.
    Headers headers;
};

namespace detail {
struct ClientCore;
}

class WeakClient;

/// An HTTP client with an interceptor chain over the thread's QNetworkAccessManager. A handle: copies share one
/// chain. UI thread only. Redirects are followed only within the same origin, so headers never follow a redirect
/// to another host, and no cookies are kept.
class Client
{
public:
    explicit Client(ClientOptions options = {}, QNetworkAccessManager *manager = nullptr);

    /// Appends `interceptor` to the chain; requests already under way keep the chain they started with.
    void addInterceptor(std::shared_ptr<Interceptor> interceptor);
    const ClientOptions &options() const;

    /// `request` with the client's defaults filled in: absolute URL, default headers, every time-out set.
    Request prepare(Request request) const;

    /// Sends `request` through the chain. Yields the response of a 2xx answer; fails with a RequestFailure
    /// otherwise (any other status is a bad response carrying status, decoded body and headers).
    QCoro::Task<Response> send(Request request) const;

    /// A handle that does not keep the client alive: interceptors that resend through their own client hold this,
    /// so a client and its chain never keep each other.
    WeakClient weak() const;

private:
    friend class WeakClient;
    explicit Client(std::shared_ptr<detail::ClientCore> core)
        : m_core(std::move(core))
    {
    }
    std::shared_ptr<detail::ClientCore> m_core;
};

/// A client handle that lets the client go when its last strong handle goes.
class WeakClient
{
public:
    WeakClient() = default;

    /// The client, while it still exists.
    std::optional<Client> lock() const;

private:
    friend class Client;
    explicit WeakClient(std::weak_ptr<detail::ClientCore> core)
        : m_core(std::move(core))
    {
    }
    std::weak_ptr<detail::ClientCore> m_core;
};

/// The QNetworkAccessManager of the calling thread, made on first use and kept until the application object goes.
QNetworkAccessManager &threadNetworkManager();

} // namespace tavoni::http
