#pragma once

#include "platform/channels/encodable_value.h"

#include <QString>

#include <optional>

namespace tavoni::channels {

/// Codes of the errors the channel layer itself answers with, for the failures no handler reports.
namespace errors {
/// The other end is gone, or went away before the call reached a handler.
inline constexpr char kChannelClosed[] = "channel_closed";
/// The handler let go of the call without answering it.
inline constexpr char kNoAnswer[] = "no_answer";
/// The bytes of a call or of a reply could not be decoded.
inline constexpr char kMalformedMessage[] = "malformed_message";
/// The arguments or the result hold something the codec cannot write.
inline constexpr char kUnencodableValue[] = "unencodable_value";
} // namespace errors

/// An error answer: a code the caller branches on, a text for people (may be absent) and any details.
struct MethodError
{
    QString code;
    std::optional<QString> message;
    EncodableValue details;
};

/// The answer to one method call: a result, an error, or "not implemented" (no handler for the channel, or the
/// handler does not know the method).
class MethodReply
{
public:
    enum class Kind { Success, Error, NotImplemented };

    /// An empty reply: "not implemented".
    MethodReply() = default;

    static MethodReply success(EncodableValue value = {});
    static MethodReply failure(MethodError error);
    static MethodReply notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }

    /// The result of a success; null otherwise.
    const EncodableValue &value() const { return m_value; }
    /// The error of a failure; an empty code otherwise.
    const MethodError &error() const { return m_error; }

private:
    explicit MethodReply(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind = Kind::NotImplemented;
    EncodableValue m_value;
    MethodError m_error;
};

} // namespace tavoni::channels
