#pragma once

#include "platform/async/cancel_token.h"
#include "platform/http/body_stream.h"

#include <qcoro/qcorotask.h>

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

/// Sends a streamed request under `cancel` and hands the body of its 2xx answer; fails with the request's failure.
using ChatStreamOpener = std::function<QCoro::Task<http::BodyStream>(async::CancelToken cancel)>;

/// The JSON events of one streamed chat answer. Lazy: the request goes out at the first `next`, never before. A
/// handle: copies share one transfer and one reader, and when the last handle goes the transfer is aborted, so a
/// reader that walks away frees the connection. UI thread only; one `next` at a time.
class ChatEventStream
{
public:
    /// A stream without events that has already ended.
    ChatEventStream();
    explicit ChatEventStream(ChatStreamOpener open);

    /// The next event; none once the body ended or the stream was cancelled. Fails with the request's failure (its
    /// small JSON error body readable), a failure of the transfer (time-out, dropped connection, byte cap) or an
    /// SseStreamError, and again on every later call.
    QCoro::Task<std::optional<QVariantMap>> next();
    /// Aborts the transfer; a waiting and every later `next` gives none. Cancelling before the first `next` sends
    /// nothing.
    void cancel() const;
    bool isCancelled() const;

    friend bool operator==(const ChatEventStream &a, const ChatEventStream &b) noexcept
    {
        return a.m_state == b.m_state;
    }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni
