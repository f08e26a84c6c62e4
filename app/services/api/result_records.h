#pragma once

// moc cannot parse the C++20 standard headers that instant.h pulls in; it needs none of its types.
#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavoni {

/// The full result of a finished lecture, each part as the text the device stores it as.
struct LectureResult
{
    qint64 schemaVersion = 1;
    /// "transcripts" as compact JSON; "{}" when the answer has none.
    QString scriptJson;
    /// "sections" as compact JSON; "{}" when the answer has none.
    QString sectionsJson;
    std::optional<QString> detailedMd;
    std::optional<QString> summaryMd;
    /// A text as it came; any other JSON value as its compact text.
    std::optional<QString> boxesJson;
    /// As `boxesJson`.
    std::optional<QString> suggestedQuestionsJson;
    /// None when absent or no date-time.
    std::optional<time::Instant> notesUpdatedAt;
    std::optional<time::Instant> sectionsUpdatedAt;

    /// Reads a result answer (the server's, or the sample lecture's installed copy). Fails with a FormatError when a
    /// part has the wrong type; absent and null parts take their defaults.
    static LectureResult fromAnswer(const QJsonObject &answer);
};

} // namespace tavoni
