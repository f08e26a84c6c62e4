#pragma once

#include "platform/channels/method_reply.h"

#include <QByteArray>

#include <exception>

namespace tavoni::channels {

/// An error answer of the other end, raised as a failure by a client that has no better way to report it, so the
/// code above it can tell the other end's refusal by its code.
class MethodCallError : public std::exception
{
public:
    explicit MethodCallError(MethodError error);

    const MethodError &error() const { return m_error; }
    const QString &code() const { return m_error.code; }
    /// The code and the message: the other end's texts carry no secrets.
    const char *what() const noexcept override { return m_what.constData(); }

private:
    MethodError m_error;
    QByteArray m_what;
};

} // namespace tavoni::channels
