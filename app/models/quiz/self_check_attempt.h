#pragma once

#include "platform/time/instant.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace tavoni {

/// The user's answer to one self-check question of a lecture's notes.
struct SelfCheckAttempt
{
    /// The question's key (see selfCheckKeys).
    QString checkKey;
    bool isCorrect = false;
    std::optional<QString> userAnswer;
    /// The server's time of the attempt. A local answer keeps the time of the server attempt it replaced; one that
    /// never came from the server (a queued write) has none.
    std::optional<time::Instant> updatedAt;

    /// An item of a lecture's "attempts" list: "check_key" (text) and "is_correct" (boolean) are required, else it
    /// throws FormatError; "user_answer" and "updated_at" are read when they are texts (an unreadable time is none).
    static SelfCheckAttempt fromJson(const QJsonValue &item);

    friend bool operator==(const SelfCheckAttempt &, const SelfCheckAttempt &) = default;
};

} // namespace tavoni
