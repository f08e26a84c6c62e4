#pragma once

#include "platform/http/request_failure.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QMetaType>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni::http {

namespace detail {
struct BodyStreamState;
}

/// The body of a streamed reply: chunks in the order they arrive. A handle: copies share one stream. When the last
/// handle goes before the body ended, the transfer is aborted, so a reader that stops early frees the connection.
/// UI thread only; one reader at a time.
class BodyStream
{
public:
    /// An empty stream that has already ended.
    BodyStream();
    /// A stream fed by a BodyStreamWriter; `abandoned` runs when the last handle goes before the body ended.
    explicit BodyStream(std::function<void()> abandoned);

    /// The next chunk; none once the body has ended. Chunks that arrived before a failure are handed out first,
    /// then the failure (a RequestFailure: time-out, cancel, dropped connection) is thrown, and again on every
    /// later call.
    QCoro::Task<std::optional<QByteArray>> next();

private:
    friend class BodyStreamWriter;
    std::shared_ptr<detail::BodyStreamState> m_state;
};

/// The feeding side of a BodyStream. It does not keep the stream alive.
class BodyStreamWriter
{
public:
    BodyStreamWriter() = default;
    explicit BodyStreamWriter(const BodyStream &stream);

    void push(const QByteArray &chunk) const;
    /// The body ended, broken off with `failure` when given. Later pushes are ignored.
    void finish(std::optional<RequestFailure> failure = std::nullopt) const;

private:
    std::weak_ptr<detail::BodyStreamState> m_state;
};

/// The stream held by a reply's body, if it holds one.
std::optional<BodyStream> bodyStreamOf(const QVariant &body);

} // namespace tavoni::http

Q_DECLARE_METATYPE(tavoni::http::BodyStream)
