#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <optional>
#include <utility>

namespace tavoni::http {

/// Response headers in the order received. Names compare case-insensitively; a name may occur more than once.
class Headers
{
public:
    Headers() = default;
    Headers(std::initializer_list<std::pair<QString, QString>> entries);

    void add(const QString &name, const QString &value);
    /// Replaces every value given under `name` by `value`.
    void set(const QString &name, const QString &value);
    void remove(QStringView name);
    /// Every value given under `name`, in order.
    QStringList values(QStringView name) const;
    /// The value of a header that occurs exactly once. A header given more than once is refused (none), since
    /// picking one of several conflicting values would be a guess.
    std::optional<QString> value(QStringView name) const;
    bool contains(QStringView name) const;
    const QList<std::pair<QString, QString>> &entries() const { return m_entries; }

private:
    QList<std::pair<QString, QString>> m_entries;
};

/// What came back before the request failed.
struct Response
{
    int status = 0;
    /// The decoded body: a QVariantMap when it was a JSON object, otherwise anything (a list, a text, null).
    QVariant body;
    Headers headers;
};

/// A failed HTTP request as the code around the client reads it: whether and what the server answered, and why
/// the request failed. Thrown by the HTTP client.
class RequestFailure : public std::exception
{
public:
    enum class Kind {
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        BadResponse, // the server answered with an error status
        Cancelled,
        ConnectionError,
        ResponseTooLarge, // the answer's body passed the request's byte cap; reading stopped there
        Unknown,
    };

    /// `message` is the client's own text; it must not hold tokens, bodies or header values.
    RequestFailure(Kind kind, QString message, std::optional<Response> response = std::nullopt);

    Kind kind() const { return m_kind; }
    bool hasResponse() const { return m_response.has_value(); }
    const std::optional<Response> &response() const { return m_response; }
    /// The response's status, 0 without a response.
    int status() const { return m_response ? m_response->status : 0; }
    /// The response's decoded body; an invalid QVariant without a response.
    QVariant body() const { return m_response ? m_response->body : QVariant(); }
    /// The response's headers; empty without a response.
    const Headers &headers() const;
    QString message() const { return m_message; }
    /// The failed request's method ("PUT"); empty until the client has named the request.
    const QByteArray &method() const { return m_method; }
    /// The failed request's URL path, without query (a query may carry secrets); empty until named.
    const QString &path() const { return m_path; }
    /// Names the request that failed; the client does it for every failure it hands out.
    void setRequest(QByteArray method, QString path);

    /// Kind, status and message only: headers and bodies may carry secrets and never appear in text.
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    std::optional<Response> m_response;
    QByteArray m_method;
    QString m_path;
    QByteArray m_what;
};

/// The kind's name as used in logs ("receiveTimeout").
QString kindName(RequestFailure::Kind kind);

/// Most bytes of an error body that a failure's technical text or a log line carries.
inline constexpr qsizetype maxErrorBodyExcerpt = 2048;

/// `text` (an error body, or text taken from one) as a technical text may carry it: at most 2 KB of UTF-8, cut
/// between characters and ending in "…" when cut. A server that answers a whole page must not fill the logs.
QString errorBodyExcerpt(const QString &text);

} // namespace tavoni::http
