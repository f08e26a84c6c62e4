#pragma once

#include "app/models/lecture.h"
#include "app/services/book/book_edition.h"

#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QString>

#include <optional>

namespace tavoni {

/// The edition of a book as the lecture list shows it; the manifest is reloaded when its chapters time moves.
struct BookRevision
{
    QString status;
    std::optional<time::Instant> completedAt;
    std::optional<time::Instant> chaptersUpdatedAt;
    std::optional<QString> processingAttemptId;

    static BookRevision of(const Lecture &lecture);
    /// What the image addresses are told, so they can tell a new processing of the PDF from the last.
    BookEditionKey editionKey() const { return { status, completedAt, processingAttemptId }; }

    bool operator==(const BookRevision &) const = default;
};

} // namespace tavoni
