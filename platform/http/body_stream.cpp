/*
 * Hands body chunks from a writer to one coroutine reader through a shared state. push() queues a
 * chunk and finish() records the outcome, and both wake the reader, which empties the queue before
 * it looks at the outcome. Reader handles own the state and the writer refers to it weakly, so the
 * state's destructor marks the point where nobody reads any more.
 */
#include "platform/http/body_stream.h"

#include "platform/async/future.h"

#include <deque>

namespace tavoni::http {

namespace detail {

struct BodyStreamState
{
    std::deque<QByteArray> chunks;
    bool ended = false;
    std::exception_ptr failure;
    // Set while a reader is suspended in next(); a second reader would overwrite the first one's
    // promise.
    std::optional<async::Promise<void>> waiting;
    std::function<void()> abandoned;

    ~BodyStreamState()
    {
        if (!ended && abandoned)
            abandoned();
    }

    // Without a waiting reader nothing is lost, since next() checks the state before it suspends.
    void wake()
    {
        if (waiting) {
            waiting->setValue();
            waiting.reset();
        }
    }
};

} // namespace detail

BodyStream::BodyStream()
    : m_state(std::make_shared<detail::BodyStreamState>())
{
    m_state->ended = true;
}

BodyStream::BodyStream(std::function<void()> abandoned)
    : m_state(std::make_shared<detail::BodyStreamState>())
{
    m_state->abandoned = std::move(abandoned);
}

QCoro::Task<std::optional<QByteArray>> BodyStream::next()
{
    // Held here so the stream outlives this read even when the caller drops its handle meanwhile.
    const std::shared_ptr<detail::BodyStreamState> state = m_state;
    while (true) {
        if (!state->chunks.empty()) {
            QByteArray chunk = std::move(state->chunks.front());
            state->chunks.pop_front();
            co_return chunk;
        }
        // Checked before `ended`, which finish() sets as well; the other way round a broken body
        // would look complete.
        if (state->failure)
            std::rethrow_exception(state->failure);
        if (state->ended)
            co_return std::nullopt;
        state->waiting.emplace();
        co_await state->waiting->future();
    }
}

BodyStreamWriter::BodyStreamWriter(const BodyStream &stream)
    : m_state(stream.m_state)
{
}

void BodyStreamWriter::push(const QByteArray &chunk) const
{
    const auto state = m_state.lock();
    if (!state || state->ended || chunk.isEmpty())
        return;
    state->chunks.push_back(chunk);
    state->wake();
}

void BodyStreamWriter::finish(std::optional<RequestFailure> failure) const
{
    const auto state = m_state.lock();
    if (!state || state->ended)
        return;
    // Outcome first, then wake(): a reader resumed without it would only suspend again.
    state->ended = true;
    if (failure)
        state->failure = std::make_exception_ptr(*failure);
    state->wake();
}

std::optional<BodyStream> bodyStreamOf(const QVariant &body)
{
    // value() on another type would give a default BodyStream, which looks like an empty body.
    if (body.metaType() != QMetaType::fromType<BodyStream>())
        return std::nullopt;
    return body.value<BodyStream>();
}

} // namespace tavoni::http
