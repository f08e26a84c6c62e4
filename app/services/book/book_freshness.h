#pragma once

#include "app/models/book/book_manifest.h"

#include <optional>

namespace tavoni {

// When a cached book value must be fetched again. Stamps compare only when both are known.

/// Always with no cache or a chapter being retried; otherwise only when the lecture list's stamp is known and
/// newer than the cached one (or the cache has none).
bool shouldRefetchBookChapters(
    bool anyRetrying, bool hasCache, std::optional<time::Instant> listStamp, std::optional<time::Instant> cachedStamp);
/// Always with no cache; otherwise only when the manifest's chapter stamp is known and newer than the cached one
/// (or the cache has none).
bool shouldRefetchBookOverview(
    std::optional<time::Instant> chaptersStamp, bool hasCache, std::optional<time::Instant> cachedStamp);
/// Only a done chapter has notes: fetched when none are known, when they carry no stamp, or when the chapter
/// changed after them.
bool shouldRefetchChapterBody(const BookChapter &chapter);

} // namespace tavoni
