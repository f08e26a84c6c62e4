#pragma once

#include "platform/time/instant.h"

#include <QString>

#include <optional>

namespace tavoni {

/// How one save of the note editor ended: stored, refused because another device saved first, or not stored.
enum class NoteSaveOutcome { saved, conflict, failed };

/// The end of one save or restore of the note editor.
struct NoteSaveResult
{
    NoteSaveOutcome outcome = NoteSaveOutcome::failed;
    /// The sentence for the user; none where the flow that follows speaks for itself.
    std::optional<QString> message;
    /// The notes' stamp after a save, when the server sent one.
    std::optional<time::Instant> newStamp;

    friend bool operator==(const NoteSaveResult &, const NoteSaveResult &) = default;
};

} // namespace tavoni
