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

InstanceMessageRead malformed()
{
    return { InstanceMessageRead::Status::Malformed, {} };
}

} // namespace

std::optional<QByteArray> encodeInstanceMessage(const QStringList &arguments)
{
    QByteArray payload;
    appendWord(payload, quint32(arguments.size()));
    for (const QString &argument : arguments) {
        const QByteArray bytes = argument.toUtf8();
        if (payload.size() + kWordSize + bytes.size() > kInstanceMessageMaxPayload)
            return std::nullopt;
        appendWord(payload, quint32(bytes.size()));
        payload.append(bytes);
    }
    QByteArray frame;
    appendWord(frame, quint32(payload.size()));
    frame.append(payload);
    return frame;
}

InstanceMessageRead readInstanceMessage(QByteArrayView received)
{
    qsizetype offset = 0;
    quint32 payloadSize = 0;
    if (!readWord(received, offset, payloadSize))
        return {};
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

    QStringList arguments;
    arguments.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint32 size = 0;
        if (!readWord(payload, offset, size) || size > quint32(payload.size() - offset))
            return malformed();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString argument = decoder.decode(payload.sliced(offset, size));
        if (decoder.hasError())
            return malformed();
        arguments.append(std::move(argument));
        offset += size;
    }
    if (offset != payload.size())
        return malformed();
    return { InstanceMessageRead::Status::Complete, std::move(arguments) };
}

} // namespace tavoni::host
