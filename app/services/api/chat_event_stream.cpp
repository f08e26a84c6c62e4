/*
 * Pulls JSON events one by one out of a server-sent event stream that is opened at the first read.
 * next() and cancel() work on one shared State: each pass of the loop looks at cancellation,
 * queued events, failure and end in that order, and only then opens or reads the body.
 */
#include "app/services/api/chat_event_stream.h"

#include "app/services/api/sse_json_reader.h"

namespace tavoni {

struct ChatEventStream::State
{
    ChatStreamOpener open;
    async::CancelToken transfer;
    std::optional<http::BodyStream> body;
    SseJsonReader reader;
    QList<QVariantMap> events;
    std::exception_ptr failure;
    bool ended = false;
    bool cancelled = false;

    ~State()
    {
        if (!ended)
            transfer.cancel(QStringLiteral("event stream dropped"));
    }

    void stopTransfer()
    {
        body.reset();
        transfer.cancel(QStringLiteral("event stream stopped"));
    }
};

ChatEventStream::ChatEventStream()
    : m_state(std::make_shared<State>())
{
    // Ended from the start, so next() returns none and never calls the empty opener.
    m_state->ended = true;
}

ChatEventStream::ChatEventStream(ChatStreamOpener open)
    : m_state(std::make_shared<State>())
{
    m_state->open = std::move(open);
}

QCoro::Task<std::optional<QVariantMap>> ChatEventStream::next()
{
    // Held here so that the transfer outlives this read even when the caller drops its handle meanwhile.
    const std::shared_ptr<State> state = m_state;
    while (true) {
        if (state->cancelled)
            co_return std::nullopt;
        // Events come before a stored failure or the end, so what arrived before a break is still
        // delivered.
        if (!state->events.isEmpty()) {
            QVariantMap event = state->events.takeFirst();
            co_return event;
        }
        if (state->failure)
            std::rethrow_exception(state->failure);
        if (state->ended)
            co_return std::nullopt;

        std::exception_ptr failure;
        try {
            if (!state->body) {
                http::BodyStream body = co_await state->open(state->transfer);
                state->body = std::move(body);
                continue;
            }
            const std::optional<QByteArray> chunk = co_await state->body->next();
            if (!chunk) {
                state->ended = true;
                state->body.reset();
                // finish() may still add events, so the loop goes round again instead of ending
                // here.
                state->reader.finish(state->events);
                continue;
            }
            state->reader.feed(*chunk, state->events);
        } catch (...) {
            failure = std::current_exception();
        }
        // An error after a cancel is dropped, as the next pass returns none.
        if (failure && !state->cancelled) {
            state->failure = failure;
            state->stopTransfer();
        }
    }
}

void ChatEventStream::cancel() const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    if (!m_state->ended)
        m_state->stopTransfer();
}

bool ChatEventStream::isCancelled() const
{
    return m_state->cancelled;
}

} // namespace tavoni
