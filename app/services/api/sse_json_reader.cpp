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

qsizetype SseJsonReader::firstInvalidByte(QByteArrayView chunk)
{
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const uchar byte = uchar(chunk[i]);
        if (m_continuations > 0) {
            if (byte < m_low || byte > m_high)
                return i;
            m_low = 0x80;
            m_high = 0xBF;
            --m_continuations;
            continue;
        }
        if (byte < 0x80)
            continue;
        // Lead bytes, with the range of the byte after them that keeps out overlong forms, surrogates and code
        // points past U+10FFFF.
        if (byte >= 0xC2 && byte <= 0xDF) {
            m_continuations = 1;
        } else if (byte == 0xE0) {
            m_continuations = 2;
            m_low = 0xA0;
        } else if (byte == 0xED) {
            m_continuations = 2;
            m_high = 0x9F;
        } else if (byte >= 0xE1 && byte <= 0xEF) {
            m_continuations = 2;
        } else if (byte == 0xF0) {
            m_continuations = 3;
            m_low = 0x90;
        } else if (byte >= 0xF1 && byte <= 0xF3) {
            m_continuations = 3;
        } else if (byte == 0xF4) {
            m_continuations = 3;
            m_high = 0x8F;
        } else {
            return i;
        }
    }
    return -1;
}

void SseJsonReader::feed(QByteArrayView chunk, QList<QVariantMap> &events)
{
    // The lines before a bad byte still count: an event that arrived whole is not lost to the bytes after it.
    const qsizetype bad = firstInvalidByte(chunk);
    const QString text = m_decoder.decode(bad < 0 ? chunk : chunk.first(bad));
    if (m_decoder.hasError())
        throw SseStreamError("event stream is not UTF-8");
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
    if (bad >= 0)
        throw SseStreamError("event stream is not UTF-8");
}

void SseJsonReader::finish(QList<QVariantMap> &events)
{
    if (m_decoder.inCharacter() || m_continuations > 0)
        throw SseStreamError("event stream ends inside a character");
    if (!m_line.isEmpty())
        endLine(events);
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
