/*
 * Turns an instance message into one length-prefixed frame and back. Writer and reader walk the
 * same layout, the reader by moving an offset that each successful read advances. It starts over
 * on the whole buffer at each call and keeps no state, and it separates a frame that is not
 * complete yet from one that can never become valid.
 */
#include "host/instance_message.h"

#include <QStringDecoder>
#include <QtEndian>

namespace tavoni::host {

namespace {

constexpr qsizetype kWordSize = 4;

void appendWord(QByteArray &out, quint32 value)
{
    char bytes[kWordSize];
    qToLittleEndian(value, bytes);
    out.append(bytes, kWordSize);
}

// Reads one little-endian word at `offset`; false when the payload ends first.
bool readWord(QByteArrayView payload, qsizetype &offset, quint32 &value)
{
    if (payload.size() - offset < kWordSize)
        return false;
    value = qFromLittleEndian<quint32>(payload.data() + offset);
    offset += kWordSize;
    return true;
}

// Appends one sized text; false when the payload would outgrow the limit.
bool appendText(QByteArray &payload, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The size word counts towards the limit too: an empty text still takes 4 of the 65536 bytes.
    if (payload.size() + kWordSize + bytes.size() > kInstanceMessageMaxPayload)
        return false;
    appendWord(payload, quint32(bytes.size()));
    payload.append(bytes);
    return true;
}

// Reads one sized text at `offset`; nothing when its size runs past the payload or it is not UTF-8.
std::optional<QString> readText(QByteArrayView payload, qsizetype &offset)
{
    quint32 size = 0;
    if (!readWord(payload, offset, size) || size > quint32(payload.size() - offset))
        return std::nullopt;
    // Stateless makes a character cut off at the end of the text an error instead of something
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(payload.sliced(offset, size));
    if (decoder.hasError())
        return std::nullopt;
    offset += size;
    return text;
}

InstanceMessageRead malformed()
{
    return { InstanceMessageRead::Status::Malformed, {} };
}

} // namespace

std::optional<QByteArray> encodeInstanceMessage(const InstanceMessage &message)
{
    QByteArray payload;
    appendWord(payload, quint32(message.arguments.size()));
    for (const QString &argument : message.arguments) {
        if (!appendText(payload, argument))
            return std::nullopt;
    }
    if (!appendText(payload, message.activationToken))
        return std::nullopt;
    QByteArray frame;
    appendWord(frame, quint32(payload.size()));
    frame.append(payload);
    return frame;
}

// One argument `ab` and no token give a payload of 4 + 4 + 2 + 4 = 14 bytes and a frame of 18.
// With 17 bytes received the answer is Incomplete, with 19 Malformed.
InstanceMessageRead readInstanceMessage(QByteArrayView received)
{
    qsizetype offset = 0;
    quint32 payloadSize = 0;
    if (!readWord(received, offset, payloadSize))
        return {};
    // Checked before completeness, so an oversized frame is refused from its first 4 bytes instead
    // of being waited for.
    if (payloadSize > quint32(kInstanceMessageMaxPayload))
        return malformed();
    if (received.size() - kWordSize < qsizetype(payloadSize))
        return {};
    if (received.size() - kWordSize > qsizetype(payloadSize))
        return malformed();

    const QByteArrayView payload = received.sliced(kWordSize, payloadSize);
    offset = 0;
    quint32 count = 0;
    if (!readWord(payload, offset, count))
        return malformed();
    // Each argument needs at least its size word, so a larger count cannot be honest.
    if (count > quint32(payload.size() / kWordSize))
        return malformed();

    InstanceMessage message;
    // The check above bounds this at 16384 entries, whatever count the sender claims.
    message.arguments.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        std::optional<QString> argument = readText(payload, offset);
        if (!argument)
            return malformed();
        message.arguments.append(std::move(*argument));
    }
    std::optional<QString> token = readText(payload, offset);
    // Leftover bytes mean that the count and the text sizes disagree with the frame size.
    if (!token || offset != payload.size())
        return malformed();
    message.activationToken = std::move(*token);
    return { InstanceMessageRead::Status::Complete, std::move(message) };
}

} // namespace tavoni::host
