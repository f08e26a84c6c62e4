#pragma once

#include "platform/db/condition.h"
#include "platform/db/database.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavoni {

/// The cached AI result of one lecture, each part kept as the JSON or Markdown text that came from the server.
/// Shares `serverId` with the lecture's LectureEntity row.
struct LectureResultEntity
{
    std::int64_t id = db::kAutoId;
    /// A JSON array of key-point box objects; none or empty means no boxes.
    std::optional<QString> boxesJson;
    db::Required<time::Instant> cachedAt;
    std::optional<QString> detailedMd;
    /// The stamp of this copy; older than the lecture row's `notesUpdatedAt` means stale.
    std::optional<time::Instant> notesUpdatedAt;
    std::int64_t schemaVersion = 1;
    /// A JSON object whose "segments" member lists the transcript segments.
    db::Required<QString> scriptSegmentsJson;
    /// A JSON object whose "sections" member lists the major sections.
    db::Required<QString> sectionsTreeJson;
    std::optional<time::Instant> sectionsUpdatedAt;
    db::Required<QString> serverId;
    /// A JSON array of texts.
    std::optional<QString> suggestedQuestionsJson;
    std::optional<QString> summaryMd;

    static const db::Schema<LectureResultEntity> &schema();

    /// The transcript segments; empty when the text does not hold a list under "segments".
    QJsonArray scriptSegments() const;
    /// The major sections; empty when the text does not hold a list under "sections".
    QJsonArray sections() const;
    QJsonArray boxes() const;
    /// The texts among the suggested questions.
    QStringList suggestedQuestions() const;
    /// A cached result is complete only with at least one transcript segment.
    bool isComplete() const { return !scriptSegments().isEmpty(); }
};

/// The notes stamp of one cached result.
struct CachedResultStamp
{
    QString serverId;
    std::optional<time::Instant> notesUpdatedAt;
};

/// Conditions and reads for LectureResultEntity. Texts compare exactly, letter case included.
namespace LectureResultQueries {

db::Condition<LectureResultEntity> serverIdEqualTo(const QString &serverId);
/// The rows of any of the ids; an empty list selects nothing.
db::Condition<LectureResultEntity> serverIdAnyOf(const QStringList &serverIds);

/// Which of the lectures have a cached result, in row order.
QStringList cachedServerIds(const db::Database &database, const QStringList &serverIds);

/// The notes stamp of each cached result among the lectures, read in one read transaction so that the ids and
/// the stamps come from the same rows. A lecture without a result is left out.
std::vector<CachedResultStamp> cachedResultStamps(db::Database &database, const QStringList &serverIds);

} // namespace LectureResultQueries

} // namespace tavoni
