#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QVariantMap>

#include <stdexcept>

namespace tavoni {

/// The failure of an event stream whose bytes cannot be read: not UTF-8, or a line without end.
class SseStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Turns the body of a server-sent event stream into its JSON object events, chunk by chunk as the bytes arrive.
/// Only lines that begin with "data: " count; their payload is trimmed, and an empty payload, "[DONE]" and a payload
/// that is no JSON object are skipped without a trace, so a malformed event never ends a stream. Lines end at LF,
/// CRLF or CR, also when a CR ends one chunk and its LF opens the next. Memory stays bounded: a line that grows past
/// `maxLineBytes` fails the stream instead of being buffered.
class SseJsonReader
{
public:
    /// The longest line kept, in bytes of UTF-8.
    static constexpr qsizetype maxLineBytes = qsizetype(1) << 20;

    SseJsonReader();

    /// Appends the events completed by `chunk` to `events`, in order. Throws SseStreamError on bytes that are not
    /// UTF-8 or a line past the bound, after appending the events of the lines before them; the reader is then
    /// unusable.
    void feed(QByteArrayView chunk, QList<QVariantMap> &events);
    /// The body ended: appends the events of a last line without line end. Throws SseStreamError when the body
    /// stopped inside a character.
    void finish(QList<QVariantMap> &events);

private:
    /// A decoder that can tell whether it holds the start of a character still waiting for its other bytes.
    class Decoder : public QStringDecoder
    {
    public:
        Decoder()
            : QStringDecoder(QStringDecoder::Utf8)
        {
        }
        bool inCharacter() const { return state.remainingChars != 0; }
    };

    void endLine(QList<QVariantMap> &events);
    /// Where `chunk` stops being UTF-8, taking up a character begun in the chunk before; -1 when it does not.
    qsizetype firstInvalidByte(QByteArrayView chunk);

    Decoder m_decoder;
    QString m_line;
    qsizetype m_lineBytes = 0;
    bool m_afterCr = false;
    // The continuation bytes the character under way still needs, and the range its next one must lie in.
    int m_continuations = 0;
    uchar m_low = 0x80;
    uchar m_high = 0xBF;
};

} // namespace tavoni
