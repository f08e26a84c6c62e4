#pragma once

#include "platform/time/instant.h"

#include <QString>

#include <optional>

namespace tavoni {

/// The notes of a lecture's AI result. Made only when at least one of the two texts is non-empty.
struct LectureNotes
{
    QString detailedMarkdown;
    QString summaryMarkdown;
    /// When the notes last changed on the server.
    std::optional<time::Instant> notesUpdatedAt;

    friend bool operator==(const LectureNotes &, const LectureNotes &) = default;
};

} // namespace tavoni
