#pragma once

#include "platform/time/instant.h"

#include <QString>

#include <optional>

namespace tavoni {

/// One answer the user gave to a self-check question.
struct SelfCheckAttempt
{
    QString checkKey;
    std::optional<bool> isCorrect;
    std::optional<QString> userAnswer;
    /// None for an attempt read from a queued write, which carries no time.
    std::optional<time::Instant> updatedAt;

    friend bool operator==(const SelfCheckAttempt &, const SelfCheckAttempt &) = default;
};

} // namespace tavoni
