/*
 * Builds the exception kinds of a failed request. Each kind passes its three arguments on to
 * AppException, which stores them; the kinds differ by type, which is what catch clauses select
 * on.
 */
#include "app/core/app_exception.h"

#include <utility>

namespace tavoni {

// m_what is encoded from the member, as the parameter has been moved from by then; m_userMessage
// must therefore stay declared before m_what.
AppException::AppException(QString userMessage, QString technicalMessage, http::RequestFailure cause)
    : m_userMessage(std::move(userMessage))
    , m_technicalMessage(std::move(technicalMessage))
    , m_cause(std::move(cause))
    , m_what(m_userMessage.toUtf8())
{
}

NetworkException::NetworkException(QString userMessage, QString technicalMessage, http::RequestFailure cause)
    : AppException(std::move(userMessage), std::move(technicalMessage), std::move(cause))
{
}

ServerException::ServerException(QString userMessage, QString technicalMessage, http::RequestFailure cause)
    : AppException(std::move(userMessage), std::move(technicalMessage), std::move(cause))
{
}

AuthException::AuthException(QString userMessage, QString technicalMessage, http::RequestFailure cause)
    : AppException(std::move(userMessage), std::move(technicalMessage), std::move(cause))
{
}

} // namespace tavoni
