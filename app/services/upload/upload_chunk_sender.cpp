/*
 * Sends HTTP requests through a wire thread while keeping all bookkeeping on the UI thread. Each
 * request becomes a call, held in a map under a number, and an exchange, which the wire reads. The
 * wire's reports are queued back to the UI thread, where they move the call through its phases and
 * restart its timers. An answer, a failure, a time-out and a cancel all end in one routine that
 * removes the call before completing its promise, so whichever comes first wins and later ones
 * find nothing.
 */
#include "app/services/upload/upload_chunk_sender.h"

#include "app/services/upload/upload_chunk_wire.h"
#include "platform/async/timers.h"
#include "platform/http/transfer.h"

#include <QObject>
#include <QPointer>

#include <unordered_map>

namespace tavoni {

namespace {

using SenderKind = http::RequestFailure::Kind;

// A call only moves forward through these, and the current one names the failure when the deadline
// strikes.
enum class ChunkPhase { connecting, sending, receiving };

} // namespace

struct UploadChunkSender::State
{
    // One request from the UI thread's side: its promise, its phase and the timers that bound it.
    struct Call
    {
        QByteArray method;
        QString path;
        http::RequestOptions options;
        // Shared with the wire, which may still be using it after this call has ended.
        std::shared_ptr<ChunkExchange> exchange;
        async::Promise<http::Response> promise;
        ChunkPhase phase = ChunkPhase::connecting;
        // Zero stands for no timer running; the same slot serves each phase in turn, while the
        // deadline has its own.
        async::Timers::Id timer = 0;
        async::Timers::Id deadlineTimer = 0;
        async::CancelRegistration cancel;
    };

    // Declared first, so it goes last: the wire's thread is joined before the calls it reports on go.
    std::unordered_map<quint64, std::unique_ptr<Call>> calls;
    // Ids count up from 1, so a late report for an ended call cannot hit a newer one.
    quint64 lastId = 0;
    // Lives on the UI thread; the wire's reports are queued to it and dropped with it.
    std::unique_ptr<QObject> relay = std::make_unique<QObject>();
    // Declared after the relay, so it is destroyed before it: until its thread is joined, that
    // thread may still post to the relay.
    ChunkWire wire;

    ~State()
    {
        // What is still open ends as cancelled, as a network manager's replies do when it goes.
        std::vector<quint64> open;
        // The ids are copied first because each fail erases from the map, which would break a loop
        // running over it.
        for (const auto &[id, call] : calls)
            open.push_back(id);
        for (const quint64 id : open)
            fail(id, http::RequestFailure(SenderKind::Cancelled, QStringLiteral("the sender was closed")));
    }

    // Null once the call has ended, which is normal for a timer or report that comes late.
    Call *find(quint64 id)
    {
        const auto found = calls.find(id);
        return found == calls.end() ? nullptr : found->second.get();
    }

    QString describe(const Call &call, const QString &what) const
    {
        return http::detail::describeRequest(what, call.method, call.path);
    }

    // Runs `work` on the UI thread unless the sender went meanwhile.
    void post(std::function<void()> work)
    {
        QMetaObject::invokeMethod(relay.get(), std::move(work), Qt::QueuedConnection);
    }

    // Replaces the running phase limit with a new one; a limit of zero or less leaves the phase
    // unbounded. The id must still be in the map, as the result of the lookup is used unchecked.
    void arm(quint64 id, SenderKind kind, time::Micros limit)
    {
        Call *call = find(id);
        async::timers().cancel(call->timer);
        call->timer = 0;
        if (limit.count() <= 0)
            return;
        // The callback keeps the id rather than the call. Settling a call cancels its timers and
        // the destructor settles every open call, so no timer outlives this state.
        call->timer = async::timers().start(limit, [this, id, kind] {
            if (Call *timed = find(id)) {
                timed->timer = 0;
                abort(id, kind,
                    kind == SenderKind::ConnectionTimeout ? QStringLiteral("connection timed out")
                        : kind == SenderKind::SendTimeout ? QStringLiteral("sending the request timed out")
                                                          : QStringLiteral("no answer within the receive time-out"));
            }
        });
    }

    // Started once per call and not restarted by progress, so it bounds the request as a whole. A
    // streamed answer gets none.
    void armDeadline(quint64 id)
    {
        Call *call = find(id);
        const time::Micros limit = call->options.deadline.value_or(time::Micros(0));
        if (call->options.responseKind == http::ResponseKind::Stream || limit.count() <= 0)
            return;
        call->deadlineTimer = async::timers().start(limit, [this, id] {
            Call *late = find(id);
            if (!late)
                return;
            late->deadlineTimer = 0;
            // Named by the phase it cut short, so callers classify it the way they classify that phase's time-out.
            const SenderKind kind = late->phase == ChunkPhase::connecting ? SenderKind::ConnectionTimeout
                : late->phase == ChunkPhase::sending                      ? SenderKind::SendTimeout
                                                                          : SenderKind::ReceiveTimeout;
            abort(id, kind, QStringLiteral("the request did not finish within its deadline"));
        });
    }

    // The wire resends once when a connection closes before any answer, so a start can be reported
    // twice. The phase check ignores the second.
    void onStarted(quint64 id)
    {
        Call *call = find(id);
        if (!call || call->phase != ChunkPhase::connecting)
            return;
        call->phase = ChunkPhase::sending;
        arm(id, SenderKind::SendTimeout, *call->options.sendTimeout);
    }

    // After a resend the callback sees the byte count begin again from a low value, but a call
    // already in the receiving phase stays there with its timer untouched.
    void onProgress(quint64 id, qint64 sent, qint64 total)
    {
        Call *call = find(id);
        if (!call)
            return;
        if (call->options.uploadProgress && total > 0)
            call->options.uploadProgress(sent, total);
        // The progress callback may have cancelled the request.
        call = find(id);
        if (!call || sent <= 0 || call->phase == ChunkPhase::receiving)
            return;
        // Does nothing if the start was already reported.
        onStarted(id);
        if (sent >= total) {
            call->phase = ChunkPhase::receiving;
            arm(id, SenderKind::ReceiveTimeout, *call->options.receiveTimeout);
        } else {
            // Each report restarts the send limit, so it bounds the gap between reports, not the
            // whole body. A body of 1 MiB is reported at 262144, 524288, 786432 and 1048576 bytes:
            // the first three come here, the last starts the receive limit.
            arm(id, SenderKind::SendTimeout, *call->options.sendTimeout);
        }
    }

    void onFinished(quint64 id, ChunkWireOutcome outcome)
    {
        Call *call = find(id);
        if (!call)
            return;
        if (outcome.failure) {
            fail(id, http::RequestFailure(*outcome.failure, describe(*call, outcome.message)));
            return;
        }
        // A complete answer may still count as a failure: readAnswer returns one or the other, and
        // that decides whether the promise gets a value or an exception.
        std::variant<http::Response, http::RequestFailure> answer = http::detail::readAnswer(outcome.status,
            outcome.body, std::move(outcome.headers), call->options.responseKind, call->method, call->path);
        if (auto *response = std::get_if<http::Response>(&answer))
            settle(id, [&](Call &settled) { settled.promise.setValue(std::move(*response)); });
        else
            fail(id, std::get<http::RequestFailure>(std::move(answer)));
    }

    // Ends the call on the UI thread's side at once and stops its exchange; whatever the wire still reports of it
    // is dropped.
    void abort(quint64 id, SenderKind kind, const QString &message)
    {
        Call *call = find(id);
        if (!call)
            return;
        // Comes before fail, which destroys the call that names the exchange. One still queued is
        // only marked, and its later report finds no call.
        wire.stop(call->exchange);
        fail(id, http::RequestFailure(kind, describe(*call, message)));
    }

    void fail(quint64 id, http::RequestFailure failure)
    {
        settle(id, [&](Call &settled) { settled.promise.setException(std::make_exception_ptr(std::move(failure))); });
    }

    // Every call ends here, and a second attempt to end it does nothing. The call leaves the map
    // before `complete` runs, so code that reacts to the promise no longer finds it.
    void settle(quint64 id, const std::function<void(Call &)> &complete)
    {
        const auto found = calls.find(id);
        if (found == calls.end())
            return;
        std::unique_ptr<Call> call = std::move(found->second);
        calls.erase(found);
        async::timers().cancel(call->timer);
        async::timers().cancel(call->deadlineTimer);
        call->cancel = {};
        complete(*call);
    }
};

UploadChunkSender::UploadChunkSender()
    : m_state(std::make_unique<State>())
{
}

UploadChunkSender::~UploadChunkSender() = default;

async::Future<http::Response> UploadChunkSender::send(const http::Request &request)
{
    // Answered at once, with no call, timer or exchange made.
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        return async::Future<http::Response>::failed(std::make_exception_ptr(
            http::RequestFailure(SenderKind::Cancelled, http::detail::cancelMessage(*request.cancelToken))));
    }
    State &state = *m_state;
    const quint64 id = ++state.lastId;
    auto exchange = std::make_shared<ChunkExchange>();
    const QUrl &url = request.url;
    // The port is always written out because the wire compares origins as text to decide on
    // reusing its connection: an https URL without a port gives the same origin as one with 443.
    exchange->origin = (url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded) + u':'
        + QString::number(url.port(url.scheme() == u"https" ? 443 : 80)))
                           .toStdString();
    exchange->method = request.method.toStdString();
    exchange->target = url.path(QUrl::FullyEncoded).toStdString();
    // A request needs a path, so an empty one with the query a=1 goes out as /?a=1.
    if (exchange->target.empty())
        exchange->target = "/";
    if (url.hasQuery())
        exchange->target += '?' + url.query(QUrl::FullyEncoded).toStdString();
    for (const auto &[name, value] : request.headers.entries())
        exchange->headers.emplace_back(name.toStdString(), value.toUtf8().toStdString());
    exchange->body = request.body;
    exchange->maxResponseBytes = http::effectiveMaxResponseBytes(request.options);
    exchange->connectTimeout = request.options.connectTimeout.value_or(time::Micros(0));
    exchange->sendTimeout = request.options.sendTimeout.value_or(time::Micros(0));
    exchange->receiveTimeout = request.options.receiveTimeout.value_or(time::Micros(0));

    auto call = std::make_unique<State::Call>();
    call->method = request.method;
    call->path = url.path();
    call->options = request.options;
    call->exchange = exchange;
    const async::Future<http::Response> answer = call->promise.future();
    // Stored before the cancel handler and the timers are set up, since they look it up by id.
    state.calls.emplace(id, std::move(call));
    if (request.cancelToken) {
        state.find(id)->cancel = request.cancelToken->onCancel([&state, id, token = *request.cancelToken] {
            state.abort(id, SenderKind::Cancelled, http::detail::cancelMessage(token));
        });
    }
    state.arm(id, SenderKind::ConnectionTimeout, *request.options.connectTimeout);
    state.armDeadline(id);

    // The wire's reports reach the UI thread in the order they were made.
    State *reports = &state;
    // These callbacks run on the wire's thread and do nothing but post, so the map and the calls
    // are touched from the UI thread alone and need no lock.
    state.wire.submit(exchange,
        ChunkWireEvents {
            .started = [reports, id] { reports->post([reports, id] { reports->onStarted(id); }); },
            .progress =
                [reports, id](qint64 sent, qint64 total) {
                    reports->post([reports, id, sent, total] { reports->onProgress(id, sent, total); });
                },
            .finished =
                [reports, id](ChunkWireOutcome outcome) {
                    reports->post([reports, id, outcome = std::move(outcome)]() mutable {
                        reports->onFinished(id, std::move(outcome));
                    });
                },
        });
    return answer;
}

} // namespace tavoni
