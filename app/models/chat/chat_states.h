#pragma once

#include <QObject>

namespace tavoni {

namespace chat_states {
Q_NAMESPACE

/// Where a question stands on its way to the server.
enum class ChatDelivery {
    /// On its way; the server has not accepted it yet.
    Sending,
    Sent,
    /// Its fate is not known; recovery asks the server.
    Unconfirmed,
    /// It did not reach the server or the server refused it.
    NotSent
};
Q_ENUM_NS(ChatDelivery)

/// Where an answer stands.
enum class ChatGeneration {
    Waiting,
    Streaming,
    /// The stream ended before its end was seen, or the server is still writing it; the final text comes from
    /// the server's history.
    Finishing,
    Done,
    /// It stopped early.
    Incomplete,
    /// A later question replaced the turn.
    Superseded
};
Q_ENUM_NS(ChatGeneration)

/// Why a question was not sent.
enum class ChatNotSentReason {
    /// Too many requests, or the server was busy.
    Rate,
    Rejected,
    NotReached
};
Q_ENUM_NS(ChatNotSentReason)

} // namespace chat_states

using chat_states::ChatDelivery;
using chat_states::ChatGeneration;
using chat_states::ChatNotSentReason;

} // namespace tavoni
