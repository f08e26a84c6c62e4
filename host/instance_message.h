#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>

namespace tavoni::host {

/// The one message a second start sends to the running instance: its argument list, framed so the receiver
/// knows where it ends and can refuse an oversized one before buffering it.
///
/// Frame: payload size (uint32 LE), then the payload: argument count (uint32 LE), then per argument its size in
/// bytes (uint32 LE) and its UTF-8 bytes.
inline constexpr qsizetype kInstanceMessageMaxPayload = 64 * 1024;

/// The running instance's answer once it has taken the message.
inline constexpr QByteArrayView kInstanceAck = "ok";

/// The framed message, or nothing when it would exceed the size limit.
std::optional<QByteArray> encodeInstanceMessage(const QStringList &arguments);

struct InstanceMessageRead
{
    enum class Status { Incomplete, Complete, Malformed };
    Status status = Status::Incomplete;
    QStringList arguments; // set when Complete
};

/// Reads a message from the bytes received so far. Malformed covers an oversized frame, sizes that do not add
/// up, invalid UTF-8 and bytes after the frame; the receiver drops the connection then.
InstanceMessageRead readInstanceMessage(QByteArrayView received);

} // namespace tavoni::host
