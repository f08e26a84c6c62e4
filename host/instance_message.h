#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>

namespace tavoni::host {

/// The one message a second start sends to the running instance, framed so the receiver knows where it ends and
/// can refuse an oversized one before buffering it.
///
/// Frame: payload size (uint32 LE), then the payload: argument count (uint32 LE), per argument its size in bytes
/// (uint32 LE) and its UTF-8 bytes, then the activation token the same way (size 0 when there is none).
inline constexpr qsizetype kInstanceMessageMaxPayload = 64 * 1024;

/// The running instance's answer once it has taken the message.
inline constexpr QByteArrayView kInstanceAck = "ok";

struct InstanceMessage
{
    /// The second start's command line after the program name.
    QStringList arguments;
    /// What the desktop gave the second start to bring a window to the front with; empty when nothing.
    QString activationToken;

    friend bool operator==(const InstanceMessage &, const InstanceMessage &) = default;
};

/// The framed message, or nothing when it would exceed the size limit.
std::optional<QByteArray> encodeInstanceMessage(const InstanceMessage &message);

struct InstanceMessageRead
{
    enum class Status { Incomplete, Complete, Malformed };
    Status status = Status::Incomplete;
    InstanceMessage message; // set when Complete
};

/// Reads a message from the bytes received so far. Malformed covers an oversized frame, sizes that do not add
/// up, invalid UTF-8 and bytes after the frame; the receiver drops the connection then.
InstanceMessageRead readInstanceMessage(QByteArrayView received);

} // namespace tavoni::host
