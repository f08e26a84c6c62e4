#pragma once

#include "app/core/message_error.h"
#include "platform/time/instant.h"

#include <chrono>

namespace tavoni {

/// Signed image addresses are asked for 40 pages at a time.
inline constexpr int bookPageWindowSize = 40;
/// After a failed address request the same window or chapter is not asked again for this long.
inline constexpr std::chrono::seconds bookUrlFailureBackOff { 15 };
/// A page answer that lists no page is remembered this long.
inline constexpr std::chrono::seconds bookEmptyPageAnswerLifetime { 300 };

/// Until when an answer that arrived at `arrivedAt` and stops working at `expiresAt` is served from memory.
/// Addresses are given up a while before they stop working so none runs out while its image loads: 120 s, or half
/// the lifetime when that is shorter, so a short-lived answer is not asked for again on every image. Even an answer
/// that arrived already expired is kept a few seconds; otherwise each image of its window would send a request.
time::Instant bookUrlsReusedUntil(time::Instant arrivedAt, time::Instant expiresAt);

/// A page or figure address request failed and is not retried yet; the message is for the user.
class BookImageUrlError : public MessageError
{
public:
    using MessageError::MessageError;
};

} // namespace tavoni
