#include "app/services/api/sse_json_reader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni {

namespace {

/// Bytes `c` takes in UTF-8; a surrogate counts for half of its pair's four.
qsizetype utf8Length(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return 1;
    if (unit < 0x800 || c.isSurrogate())
        return 2;
    return 3;
}

} // namespace

SseJsonReader::SseJsonReader() = default;

QList<QVariantMap> SseJsonReader::feed(QByteArrayView chunk)
{
    const QString text = m_decoder.decode(chunk);
    if (m_decoder.hasError())
        throw SseStreamError("event stream is not UTF-8");
    QList<QVariantMap> events;
    for (const QChar c : text) {
        if (c == u'\n') {
            // The LF of a CRLF whose CR ended the line already.
            if (!m_afterCr)
                endLine(events);
            m_afterCr = false;
            continue;
        }
        m_afterCr = false;
        if (c == u'\r') {
            endLine(events);
            m_afterCr = true;
            continue;
        }
        m_lineBytes += utf8Length(c);
        if (m_lineBytes > maxLineBytes)
            throw SseStreamError("event stream line too long");
        m_line.append(c);
    }
    return events;
}

QList<QVariantMap> SseJsonReader::finish()
{
    if (m_decoder.inCharacter())
        throw SseStreamError("event stream ends inside a character");
    QList<QVariantMap> events;
    if (!m_line.isEmpty())
        endLine(events);
    return events;
}

void SseJsonReader::endLine(QList<QVariantMap> &events)
{
    const QString line = std::exchange(m_line, QString());
    m_lineBytes = 0;
    static const QLatin1String prefix("data: ");
    if (!line.startsWith(prefix))
        return;
    const QString payload = line.sliced(prefix.size()).trimmed();
    if (payload.isEmpty() || payload == QLatin1String("[DONE]"))
        return;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    events.append(document.object().toVariantMap());
}

} // namespace tavoni
