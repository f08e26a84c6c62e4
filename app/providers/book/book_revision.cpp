/*
 * Copies from a lecture the four fields that revisions are compared by.
 */
#include "app/providers/book/book_revision.h"

namespace tavoni {

BookRevision BookRevision::of(const Lecture &lecture)
{
    return { lecture.status, lecture.completedAt, lecture.chaptersUpdatedAt, lecture.processingAttemptId };
}

} // namespace tavoni
