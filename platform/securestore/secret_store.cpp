/*
 * Builds the store's error, converting its message to UTF-8 for what().
 */
#include "platform/securestore/secret_store.h"

namespace tavoni::securestore {

SecretStoreError::SecretStoreError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{
}

} // namespace tavoni::securestore
