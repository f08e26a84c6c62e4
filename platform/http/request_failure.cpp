/*
 * Holds what a failed request is reported with: the header list, the failure itself and the text
 * that goes into messages and logs. A failure normalises its body and builds its text once, when
 * constructed; the request's method and path are added later and do not appear in that text.
 * Header lookups share one case-insensitive scan of the entries, so a missing name yields an empty
 * list rather than an error.
 */
#include "platform/http/request_failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace tavoni::http {

namespace {

// Bodies handed over as Qt JSON types are read as the plain variants the readers expect (a map for an object).
QVariant plainBody(const QVariant &body)
{
    switch (body.typeId()) {
    case QMetaType::QJsonValue:
        return body.toJsonValue().toVariant();
    case QMetaType::QJsonObject:
        return body.toJsonObject().toVariantMap();
    case QMetaType::QJsonArray:
        return body.toJsonArray().toVariantList();
    case QMetaType::QJsonDocument:
        return body.toJsonDocument().toVariant();
    // Any other type, such as a list, a text or a stream handle, passes unchanged.
    default:
        return body;
    }
}

} // namespace

Headers::Headers(std::initializer_list<std::pair<QString, QString>> entries)
{
    for (const auto &[name, value] : entries)
        add(name, value);
}

void Headers::add(const QString &name, const QString &value)
{
    m_entries.append({ name, value });
}

void Headers::set(const QString &name, const QString &value)
{
    // The old entries go first, so the new value moves to the end of the list instead of taking
    // their place.
    remove(name);
    add(name, value);
}

void Headers::remove(QStringView name)
{
    m_entries.removeIf([name](const auto &entry) { return name.compare(entry.first, Qt::CaseInsensitive) == 0; });
}

QStringList Headers::values(QStringView name) const
{
    QStringList found;
    for (const auto &[n, v] : m_entries) {
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            found.append(v);
    }
    return found;
}

std::optional<QString> Headers::value(QStringView name) const
{
    const QStringList found = values(name);
    // Both no entry and several give none; contains tells the two apart.
    if (found.size() != 1)
        return std::nullopt;
    return found.first();
}

bool Headers::contains(QStringView name) const
{
    return !values(name).isEmpty();
}

RequestFailure::RequestFailure(Kind kind, QString message, std::optional<Response> response)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_response(std::move(response))
{
    if (m_response)
        m_response->body = plainBody(m_response->body);
    // Kept as a member because what() returns a pointer into it, which must stay valid as long as
    // the failure. A later setRequest does not change it.
    m_what = toString().toUtf8();
}

void RequestFailure::setRequest(QByteArray method, QString path)
{
    m_method = std::move(method);
    m_path = std::move(path);
}

const Headers &RequestFailure::headers() const
{
    // Static, so the returned reference stays valid when there is no response.
    static const Headers none;
    return m_response ? m_response->headers : none;
}

QString RequestFailure::toString() const
{
    QString text = QStringLiteral("RequestFailure(") + kindName(m_kind);
    if (m_response)
        text += QStringLiteral(", HTTP %1").arg(m_response->status);
    text += QStringLiteral(")");
    if (!m_message.isEmpty())
        text += QStringLiteral(": ") + m_message;
    return text;
}

QString errorBodyExcerpt(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxErrorBodyExcerpt)
        return text;
    const QString ellipsis = QStringLiteral("…");
    // The mark takes 3 bytes, so the cut starts at 2045 and the result stays within 2048. If byte
    // 2045 continues a character begun at 2044, the cut moves to 2044 and leaves that character
    // out.
    qsizetype end = maxErrorBodyExcerpt - ellipsis.toUtf8().size();
    while (end > 0 && (quint8(utf8.at(end)) & 0xC0) == 0x80) // a continuation byte: step back to the character's start
        --end;
    return QString::fromUtf8(utf8.left(end)) + ellipsis;
}

QString kindName(RequestFailure::Kind kind)
{
    switch (kind) {
    case RequestFailure::Kind::ConnectionTimeout:
        return QStringLiteral("connectionTimeout");
    case RequestFailure::Kind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case RequestFailure::Kind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case RequestFailure::Kind::BadCertificate:
        return QStringLiteral("badCertificate");
    case RequestFailure::Kind::BadResponse:
        return QStringLiteral("badResponse");
    case RequestFailure::Kind::Cancelled:
        return QStringLiteral("cancelled");
    case RequestFailure::Kind::ConnectionError:
        return QStringLiteral("connectionError");
    case RequestFailure::Kind::ResponseTooLarge:
        return QStringLiteral("responseTooLarge");
    case RequestFailure::Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace tavoni::http
