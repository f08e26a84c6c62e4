/*
 * Works out how long signed book addresses are served from memory.
 */
#include "app/services/book/book_url_rules.h"

#include <algorithm>

namespace tavoni {

namespace {

constexpr time::Micros bookUrlReuseMargin = std::chrono::seconds(120);
constexpr time::Micros bookUrlReuseFloor = std::chrono::seconds(5);

} // namespace

time::Instant bookUrlsReusedUntil(time::Instant arrivedAt, time::Instant expiresAt)
{
    const time::Micros lifetime = std::max(expiresAt - arrivedAt, time::Micros(0));
    const time::Micros margin = std::min(bookUrlReuseMargin, lifetime / 2);
    // A 60 s lifetime gives a 30 s margin, so reuse ends 30 s after arrival; an expired answer is
    // kept 5 s.
    return std::max(expiresAt - margin, arrivedAt + bookUrlReuseFloor);
}

} // namespace tavoni
