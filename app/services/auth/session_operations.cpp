#include "app/services/auth/session_operations.h"

#include <QHash>

namespace tavoni {

std::shared_ptr<SessionOperations> SessionOperations::forKey(const QString &key)
{
    // One set per key for the whole run: two storage objects of one key must still take turns.
    static QHash<QString, std::shared_ptr<SessionOperations>> operations;
    std::shared_ptr<SessionOperations> &slot = operations[key];
    if (!slot)
        slot = std::make_shared<SessionOperations>();
    return slot;
}

} // namespace tavoni
