#pragma once

#include "app/core/message_error.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace tavoni {

/// The recorder's end answered a call with an error: its code and its message, unchanged. Errors of the channel
/// itself ("channel_closed", "malformed_message", …) arrive the same way, with the channel's code.
class RecorderCallError : public std::runtime_error
{
public:
    RecorderCallError(QString code, std::optional<QString> message)
        : std::runtime_error((code + QStringLiteral(": ") + message.value_or(QString())).toStdString())
        , m_code(std::move(code))
        , m_message(std::move(message))
    {
    }

    const QString &code() const { return m_code; }
    const std::optional<QString> &message() const { return m_message; }

private:
    QString m_code;
    std::optional<QString> m_message;
};

/// Nothing serves the recorder's channel: the host has no recorder, or the app was given no messenger.
class RecorderUnavailableError : public std::runtime_error
{
public:
    RecorderUnavailableError()
        : std::runtime_error("no recorder answers on this host")
    {
    }
};

/// The recorder answered a call that must return a result with nothing.
class RecorderEmptyReplyError : public MessageError
{
public:
    using MessageError::MessageError;
};

} // namespace tavoni
