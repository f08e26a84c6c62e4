/*
 * Compares two snapshots of a book, attempt and completion time first, so a change in either
 * counts even when one side is archived; status decides only between two unarchived snapshots.
 */
#include "app/services/book/book_edition.h"

namespace tavoni {

bool bookEditionSwitched(const std::optional<BookEditionKey> &previous, const std::optional<BookEditionKey> &next)
{
    if (!previous || !next)
        return false;
    if (previous->completedAt != next->completedAt || previous->processingAttemptId != next->processingAttemptId)
        return true;
    const QLatin1String archived("archived");
    if (previous->status == archived || next->status == archived)
        return false;
    return previous->status != next->status;
}

} // namespace tavoni
