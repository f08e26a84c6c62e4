/*
 * Builds replies through the private constructor, filling only the member that belongs to the kind
 * and leaving the other at its default.
 */
#include "platform/channels/method_reply.h"

namespace tavoni::channels {

MethodReply MethodReply::success(EncodableValue value)
{
    MethodReply reply(Kind::Success);
    reply.m_value = std::move(value);
    return reply;
}

MethodReply MethodReply::failure(MethodError error)
{
    MethodReply reply(Kind::Error);
    reply.m_error = std::move(error);
    return reply;
}

MethodReply MethodReply::notImplemented()
{
    return MethodReply(Kind::NotImplemented);
}

} // namespace tavoni::channels
