#pragma once

#include "app/models/lecture.h"

#include <QVariant>

namespace tavoni {

/// A lecture from a task record of the server. Throws ApiValidationException for a missing or mistyped "id" or
/// "created_at" and for a mistyped "folder_id", "source_url" or "source_embeddable"; every other field has a default.
/// The fields are read in a fixed order, which decides the failure a record with several faults reports.
Lecture lectureFromServerTask(const QVariant &json);

/// A text value that counts only when it holds more than blanks: the trimmed text, else none.
std::optional<QString> nonEmptyTrimmed(const QVariant &value);

} // namespace tavoni
