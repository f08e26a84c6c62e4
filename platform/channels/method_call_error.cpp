/*
 * Turns a MethodError into an exception whose UTF-8 text is built once, so what() only returns a
 * pointer.
 */
#include "platform/channels/method_call_error.h"

namespace tavoni::channels {

// m_what reads m_error, not the moved-from parameter, so m_error must stay declared first.
MethodCallError::MethodCallError(MethodError error)
    : m_error(std::move(error))
    , m_what((m_error.message ? m_error.code + QStringLiteral(": ") + *m_error.message : m_error.code).toUtf8())
{
}

} // namespace tavoni::channels
