#pragma once

#include "platform/http/request_failure.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace tavoni {

/// A failed backend request as the application shows it: a Korean sentence for the user, a technical text for logs
/// and the request failure it came from. Only its kinds are ever made.
class AppException : public std::exception
{
public:
    /// The sentence screens show.
    const QString &userMessage() const { return m_userMessage; }
    /// The failure kind and the client's message, or the status and the reply body; never shown to the user.
    const QString &technicalMessage() const { return m_technicalMessage; }
    const http::RequestFailure &cause() const { return m_cause; }

    /// The user message in UTF-8.
    const char *what() const noexcept override { return m_what.constData(); }
    /// Throws this failure as its own kind, so a caller holding the base can still be caught by kind.
    [[noreturn]] virtual void raise() const = 0;

protected:
    AppException(QString userMessage, QString technicalMessage, http::RequestFailure cause);

private:
    QString m_userMessage;
    QString m_technicalMessage;
    http::RequestFailure m_cause;
    QByteArray m_what;
};

/// The request got no usable answer: a timeout, no connection, a cancellation, a certificate problem.
class NetworkException final : public AppException
{
public:
    NetworkException(QString userMessage, QString technicalMessage, http::RequestFailure cause);
    [[noreturn]] void raise() const override { throw *this; }
};

/// The server answered with an error status other than 401.
class ServerException final : public AppException
{
public:
    ServerException(QString userMessage, QString technicalMessage, http::RequestFailure cause);
    [[noreturn]] void raise() const override { throw *this; }
};

/// The server answered 401: the user has to sign in.
class AuthException final : public AppException
{
public:
    AuthException(QString userMessage, QString technicalMessage, http::RequestFailure cause);
    [[noreturn]] void raise() const override { throw *this; }
};

} // namespace tavoni
