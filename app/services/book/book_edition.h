#pragma once

#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QString>

#include <optional>

namespace tavoni {

/// What tells one processing of a book's PDF from the next, as the lecture list reports it.
struct BookEditionKey
{
    QString status;
    std::optional<time::Instant> completedAt;
    std::optional<QString> processingAttemptId;

    bool operator==(const BookEditionKey &) const = default;
};

/// Whether a book went from edition `previous` to another one whose images and addresses differ. Moving a book to
/// or from the trash ("archived") is no new edition; a new attempt, a new completion time or another status is.
/// Nothing switches while either side is unknown.
bool bookEditionSwitched(const std::optional<BookEditionKey> &previous, const std::optional<BookEditionKey> &next);

} // namespace tavoni
