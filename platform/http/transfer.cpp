/*
 * Runs one HTTP exchange on a QNetworkAccessManager and reports it through a future. A Transfer
 * moves from connecting over sending to receiving as the reply's signals arrive, with a pause
 * timer restarted on progress and one deadline timer for the whole. Time-outs, cancelling and the
 * byte cap record their failure first and then abort the reply, so the finished handler is where
 * they are reported. Plain answers settle the future there; a streamed one settles it when its
 * head arrives, and later bytes and failures go through the stream.
 */
#include "platform/http/transfer.h"

#include "platform/async/guard.h"
#include "platform/async/timers.h"
#include "platform/http/body_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <utility>

namespace tavoni::http::detail {

namespace {

using Kind = RequestFailure::Kind;

// What Qt may hold unread for a reply before it stops reading the socket.
constexpr qint64 readBufferSize = 256 * 1024;

const QString transferTag = QStringLiteral("[http] ");

// Which failure kind a transport error is; none when the answer's status decides instead.
std::optional<Kind> transportKind(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    // Qt puts client error statuses at 201 to 299 and server ones at 401 to 499, so
    // ContentNotFoundError (203) gives none and leaves the verdict to statusOutcome.
    if (error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499))
        return std::nullopt;
    switch (error) {
    case QNetworkReply::ProtocolInvalidOperationError: // Qt's name for an answer of status 400
        return std::nullopt;
    case QNetworkReply::OperationCanceledError:
        return Kind::Cancelled;
    case QNetworkReply::TimeoutError:
        return Kind::ConnectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::BadCertificate;
    default:
        break;
    }
    // Below 200 lie network and proxy errors: HostNotFoundError (3) is a ConnectionError,
    // ProtocolFailure (399) is Unknown.
    return code < 200 ? Kind::ConnectionError : Kind::Unknown;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A JSON reply of any top-level value: wrapped in a list so scalars parse too; a list of other than one item means
// the bytes were not one JSON value.
std::optional<QVariant> decodeJson(const QByteArray &bytes)
{
    // Checked first, because the wrapped form "[]" has no item and would be refused as invalid.
    if (bytes.trimmed().isEmpty())
        return QVariant();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first().toVariant();
}

std::variant<Response, RequestFailure> statusOutcome(Response response, const QByteArray &method, const QString &path)
{
    if (response.status >= 200 && response.status < 300)
        return response;
    // Read before the call, since the response may be moved from before the message argument is
    // evaluated.
    const int status = response.status;
    return RequestFailure(
        Kind::BadResponse, describeRequest(QStringLiteral("HTTP %1").arg(status), method, path), std::move(response));
}

// Lives from startTransfer until onFinished schedules its deletion; no one else owns it. The phase
// only goes forward, and the future is settled once.
class Transfer : public QObject
{
public:
    // The connect, send and receive time-outs must be set, as Client::prepare leaves them, because
    // they are read without a check.
    Transfer(QNetworkAccessManager &manager, const Request &request)
        : m_method(request.method)
        , m_path(request.url.path())
        , m_options(request.options)
        , m_hasBody(!request.body.isEmpty())
        , m_maxBytes(effectiveMaxResponseBytes(request.options))
    {
        // Without a body no upload device is made: Qt reports a request as sent only when it has none or a
        // non-empty one, and that report is what ends the connect phase.
        m_reply = request.body.isEmpty()
            ? manager.sendCustomRequest(networkRequest(request), request.method)
            : manager.sendCustomRequest(networkRequest(request), request.method, request.body);
        m_reply->setParent(this);
        // Qt stops reading the socket while this much waits unread, so memory stays near the cap however fast the
        // server sends.
        m_reply->setReadBufferSize(readBufferSize);
        connect(m_reply, &QNetworkReply::requestSent, this, async::guarded(transferTag, [this] { onConnected(); }));
        connect(m_reply, &QNetworkReply::uploadProgress, this,
            async::guarded(transferTag, [this](qint64 sent, qint64 total) { onUploadProgress(sent, total); }));
        connect(m_reply, &QNetworkReply::metaDataChanged, this, async::guarded(transferTag, [this] { onMetaData(); }));
        connect(m_reply, &QNetworkReply::readyRead, this, async::guarded(transferTag, [this] { onReadyRead(); }));
        connect(m_reply, &QNetworkReply::finished, this, async::guarded(transferTag, [this] { onFinished(); }));
        if (request.cancelToken) {
            m_cancel = request.cancelToken->onCancel(
                [this, token = *request.cancelToken] { abortWith(Kind::Cancelled, cancelMessage(token)); });
        }
        arm(Kind::ConnectionTimeout, *m_options.connectTimeout);
        armDeadline();
    }

    ~Transfer() override
    {
        async::timers().cancel(m_timer);
        async::timers().cancel(m_deadlineTimer);
    }

    async::Future<Response> future() const { return m_promise.future(); }

private:
    enum class Phase { Connecting, Sending, Receiving };

    static QNetworkRequest networkRequest(const Request &request)
    {
        QNetworkRequest out(request.url);
        for (const auto &[name, value] : request.headers.entries())
            out.setRawHeader(name.toLatin1(), value.toUtf8());
        out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // Sets no time-out in Qt's request, as arm and armDeadline keep the limits.
        out.setTransferTimeout(0);
        // Methods that carry a body say that it is empty; a server may otherwise wait for one until it times out.
        static const QByteArrayList bodiless { "GET", "HEAD", "OPTIONS", "TRACE" };
        if (request.body.isEmpty() && !bodiless.contains(request.method.toUpper()))
            out.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        return out;
    }

    QString describe(const QString &what) const { return describeRequest(what, m_method, m_path); }

    // Replaces the pause timer, so the limit counts from the latest progress: with 30 s, pieces
    // arriving every 20 s never trip it. A limit of zero or less only stops the old timer.
    void arm(Kind kind, Micros limit)
    {
        async::timers().cancel(m_timer);
        m_timer = 0;
        if (limit.count() <= 0)
            return;
        QPointer<Transfer> self(this);
        m_timer = async::timers().start(limit, [self, kind] {
            if (!self)
                return;
            // The timer has fired, so its id is cleared before the abort leads to onFinished,
            // which cancels the id still held.
            self->m_timer = 0;
            self->abortWith(kind,
                kind == Kind::ConnectionTimeout ? QStringLiteral("connection timed out")
                    : kind == Kind::SendTimeout ? QStringLiteral("sending the request timed out")
                                                : QStringLiteral("no answer within the receive time-out"));
        });
    }

    // Started once and not restarted by progress: with a limit of 120 s, even an answer that keeps
    // arriving is cut off then.
    void armDeadline()
    {
        const Micros limit = m_options.deadline.value_or(Micros(0));
        if (m_options.responseKind == ResponseKind::Stream || limit.count() <= 0)
            return;
        QPointer<Transfer> self(this);
        m_deadlineTimer = async::timers().start(limit, [self] {
            if (!self)
                return;
            self->m_deadlineTimer = 0;
            // Named by the phase it cut short, so callers classify it the way they classify that phase's time-out.
            const Kind kind = self->m_phase == Phase::Connecting ? Kind::ConnectionTimeout
                : self->m_phase == Phase::Sending                ? Kind::SendTimeout
                                                                 : Kind::ReceiveTimeout;
            self->abortWith(kind, QStringLiteral("the request did not finish within its deadline"));
        });
    }

    // Called for every sign of an answer, and each call restarts the receive limit. It may come
    // straight from Connecting or Sending, since a server can answer before the body is all sent.
    void enterReceiving()
    {
        m_phase = Phase::Receiving;
        arm(Kind::ReceiveTimeout, *m_options.receiveTimeout);
    }

    void onConnected()
    {
        // Both requestSent and upload progress lead here; whichever comes first ends the connect
        // phase.
        if (m_phase != Phase::Connecting)
            return;
        if (m_hasBody) {
            m_phase = Phase::Sending;
            arm(Kind::SendTimeout, *m_options.sendTimeout);
        } else {
            enterReceiving();
        }
    }

    void onUploadProgress(qint64 sent, qint64 total)
    {
        if (m_options.uploadProgress && total > 0)
            m_options.uploadProgress(sent, total);
        // Progress that comes after the answer has begun must not bring the send limit back.
        if (sent <= 0 || m_phase == Phase::Receiving)
            return;
        onConnected();
        // For a body of 1000 bytes, 400 sent restarts the send limit and 1000 sent starts the wait
        // for the answer.
        if (total > 0 && sent >= total)
            enterReceiving();
        else
            arm(Kind::SendTimeout, *m_options.sendTimeout);
    }

    void onMetaData()
    {
        enterReceiving();
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || isRedirect(status.toInt()))
            return;
        // An answer that announces more than the cap is refused before a byte of its body is taken.
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // This precedes the stream hand-over, so an oversized stream fails through the future and
        // no stream is made.
        if (length.isValid() && length.toLongLong() > m_maxBytes) {
            abortTooLarge();
            return;
        }
        if (m_options.responseKind != ResponseKind::Stream || m_settled)
            return;
        // A streamed reply is handed over as soon as its head is in; the body follows through the stream.
        QPointer<Transfer> self(this);
        BodyStream stream([self] {
            if (self)
                self->abortWith(Kind::Cancelled, QStringLiteral("the reader left the stream"));
        });
        // Set before settle, because take and onFinished write to m_stream as soon as m_settled is
        // true.
        m_stream = BodyStreamWriter(stream);
        // An error status also ends up here: the failure then carries the stream as its body.
        settle(responseOrFailure(status.toInt(), QVariant::fromValue(stream)));
    }

    void onReadyRead()
    {
        enterReceiving();
        take(m_reply->readAll());
    }

    // Every byte of the body passes here, so the cap holds for all kinds: the stream gets it at once, the others
    // keep it until the end.
    void take(const QByteArray &bytes)
    {
        if (m_abortedWith || bytes.isEmpty())
            return;
        // Counted before the piece is stored: at 900 of 1000 bytes a piece of 200 is dropped whole
        // and the request fails, while one of 100 still fits.
        m_received += bytes.size();
        if (m_received > m_maxBytes) {
            abortTooLarge();
            return;
        }
        // Bytes of a stream that is not settled yet gather in m_body, and readAnswer wraps them at
        // the end.
        if (m_options.responseKind == ResponseKind::Stream && m_settled)
            m_stream.push(bytes);
        else
            m_body += bytes;
    }

    void abortTooLarge()
    {
        const QString message
            = describe(QStringLiteral("the answer is larger than its cap of %1 bytes").arg(m_maxBytes));
        // The last bytes are taken when the reply has already finished: nothing is left to abort, the failure stands.
        if (m_reply->isFinished() && !m_abortedWith)
            m_abortedWith = RequestFailure(Kind::ResponseTooLarge, message);
        else
            abortWith(Kind::ResponseTooLarge, message);
    }

    void abortWith(Kind kind, const QString &message)
    {
        // The first reason stands; later ones, and those that come after the reply has finished,
        // are ignored.
        if (m_abortedWith || m_reply->isFinished())
            return;
        m_abortedWith = RequestFailure(kind, message);
        // Aborting makes the reply finish, and onFinished reads m_abortedWith, so the failure has
        // to be in place by now.
        m_reply->abort();
    }

    void onFinished()
    {
        async::timers().cancel(m_timer);
        m_timer = 0;
        async::timers().cancel(m_deadlineTimer);
        m_deadlineTimer = 0;
        m_cancel = {};
        // Deferred, because this runs inside a signal of the reply, which is deleted with the
        // transfer.
        deleteLater();

        // The last bytes may still pass the cap and set m_abortedWith, so the failure is copied
        // only afterwards.
        if (!m_abortedWith)
            take(m_reply->readAll());
        std::optional<RequestFailure> failure = m_abortedWith;
        // After an abort Qt reports OperationCanceledError, so asking it first would turn a
        // time-out into Cancelled.
        if (!failure) {
            if (const auto kind = transportKind(m_reply->error()))
                failure = RequestFailure(*kind, describe(errorName(m_reply->error())));
        }
        // The future is used up; what remains to be told is how the stream ended.
        if (m_settled) {
            m_stream.finish(failure);
            return;
        }
        if (failure) {
            m_promise.setException(std::make_exception_ptr(*failure));
            return;
        }
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Even without a transport error a reply can lack an HTTP status, and then there is
        // nothing to judge it by.
        if (!status.isValid()) {
            m_promise.setException(
                std::make_exception_ptr(RequestFailure(Kind::Unknown, describe(QStringLiteral("no HTTP answer")))));
            return;
        }
        settle(
            readAnswer(status.toInt(), std::exchange(m_body, {}), headers(), m_options.responseKind, m_method, m_path));
    }

    std::variant<Response, RequestFailure> responseOrFailure(int status, QVariant body) const
    {
        return statusOutcome(Response { status, std::move(body), headers() }, m_method, m_path);
    }

    void settle(std::variant<Response, RequestFailure> outcome)
    {
        // Set before the promise, so code a waiter runs in response already finds the transfer
        // settled.
        m_settled = true;
        if (auto *response = std::get_if<Response>(&outcome))
            m_promise.setValue(std::move(*response));
        else
            m_promise.setException(std::make_exception_ptr(std::get<RequestFailure>(outcome)));
    }

    Headers headers() const
    {
        Headers out;
        for (const auto &[name, value] : m_reply->rawHeaderPairs())
            out.add(QString::fromLatin1(name), QString::fromUtf8(value));
        return out;
    }

    static QString errorName(QNetworkReply::NetworkError error)
    {
        // Gives "HostNotFoundError" for a listed value and "network error 7000" for one the enum
        // lacks.
        const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
        return key ? QString::fromLatin1(key) : QStringLiteral("network error %1").arg(int(error));
    }

    QByteArray m_method;
    QString m_path;
    RequestOptions m_options;
    bool m_hasBody;
    qint64 m_maxBytes;
    QNetworkReply *m_reply = nullptr;
    async::Promise<Response> m_promise;
    Phase m_phase = Phase::Connecting;
    // One timer serves all three phases; 0 means none is running.
    async::Timers::Id m_timer = 0;
    async::Timers::Id m_deadlineTimer = 0;
    QByteArray m_body;
    qint64 m_received = 0;
    std::optional<RequestFailure> m_abortedWith;
    async::CancelRegistration m_cancel;
    bool m_settled = false;
    BodyStreamWriter m_stream;
};

} // namespace

QString cancelMessage(const async::CancelToken &token)
{
    return token.reason().isEmpty() ? QStringLiteral("cancelled") : token.reason();
}

QString describeRequest(const QString &what, const QByteArray &method, const QString &path)
{
    // One arg call fills all three places in a single pass, so a "%1" inside the path is left as
    // it is.
    return QStringLiteral("%1 (%2 %3)").arg(what, QString::fromLatin1(method), path);
}

std::variant<Response, RequestFailure> readAnswer(int status, const QByteArray &body, Headers headers,
    ResponseKind kind, const QByteArray &method, const QString &path)
{
    if (kind == ResponseKind::Stream) {
        BodyStream stream([] {});
        BodyStreamWriter writer(stream);
        writer.push(body);
        writer.finish();
        return statusOutcome(Response { status, QVariant::fromValue(stream), std::move(headers) }, method, path);
    }
    if (kind == ResponseKind::Bytes)
        return statusOutcome(Response { status, body, std::move(headers) }, method, path);
    // If decoding fails, the text itself becomes the body: a 502 with an HTML page is a
    // BadResponse holding that page, a 200 with one is Unknown.
    if (const auto decoded = decodeJson(body))
        return statusOutcome(Response { status, *decoded, std::move(headers) }, method, path);
    if (status >= 200 && status < 300) {
        // A success whose body is not JSON is a broken answer, not a success the reader would choke on later.
        return RequestFailure(Kind::Unknown,
            describeRequest(QStringLiteral("the answer is not valid JSON"), method, path),
            Response { status, QString::fromUtf8(body), std::move(headers) });
    }
    return statusOutcome(Response { status, QString::fromUtf8(body), std::move(headers) }, method, path);
}

async::Future<Response> startTransfer(QNetworkAccessManager &manager, const Request &request)
{
    // An already cancelled request fails here without touching the network.
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        return async::Future<Response>::failed(
            std::make_exception_ptr(RequestFailure(Kind::Cancelled, cancelMessage(*request.cancelToken))));
    }
    auto *transfer = new Transfer(manager, request);
    return transfer->future();
}

} // namespace tavoni::http::detail
