/*
 * Decides from stamps whether cached chapters, overviews and notes need another fetch. Missing
 * data is settled before any comparison, and equal stamps count as current.
 */
#include "app/services/book/book_freshness.h"

namespace tavoni {

namespace {

/// Strictly after; never when either stamp is unknown. Instants are UTC already.
bool stampIsNewer(std::optional<time::Instant> a, std::optional<time::Instant> b)
{
    return a && b && *a > *b;
}

} // namespace

bool shouldRefetchBookChapters(
    bool anyRetrying, bool hasCache, std::optional<time::Instant> listStamp, std::optional<time::Instant> cachedStamp)
{
    if (!hasCache || anyRetrying)
        return true;
    // Tested before `cachedStamp`, so a cache is kept when both stamps are unknown.
    if (!listStamp)
        return false;
    if (!cachedStamp)
        return true;
    return stampIsNewer(listStamp, cachedStamp);
}

bool shouldRefetchBookOverview(
    std::optional<time::Instant> chaptersStamp, bool hasCache, std::optional<time::Instant> cachedStamp)
{
    if (!hasCache)
        return true;
    if (!chaptersStamp)
        return false;
    if (!cachedStamp)
        return true;
    return stampIsNewer(chaptersStamp, cachedStamp);
}

bool shouldRefetchChapterBody(const BookChapter &chapter)
{
    if (!chapter.isDone())
        return false;
    if (!chapter.blocks || !chapter.bodyUpdatedAt)
        return true;
    // An unknown `updatedAt` never counts as newer, so stamped notes are then kept.
    return stampIsNewer(chapter.updatedAt, chapter.bodyUpdatedAt);
}

} // namespace tavoni
