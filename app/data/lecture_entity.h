#pragma once

#include "platform/db/condition.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavoni {

/// One lecture of the user's library as the lecture list shows it, keyed by the server's task id. `status`,
/// `processProgress`, `delayNotifiedAt`, `failureMessage`, `failureAction`, `progressEpoch` and `lastProgressAt`
/// form one progress snapshot and are always replaced together.
struct LectureEntity
{
    std::int64_t id = db::kAutoId;
    std::optional<time::Instant> chaptersUpdatedAt;
    std::optional<time::Instant> completedAt;
    db::Required<time::Instant> createdAt;
    std::optional<time::Instant> delayNotifiedAt;
    /// Kept in the stored layout; nothing sets or reads it.
    std::optional<QString> driveFileId;
    std::int64_t durationSeconds = 0;
    std::optional<QString> failureAction;
    std::optional<QString> failureMessage;
    /// The `serverId` of the folder holding the lecture; none when it is in no folder.
    std::optional<QString> folderId;
    bool isRecording = false;
    std::optional<time::Instant> lastAccessedAt;
    std::optional<time::Instant> lastPlayedAt;
    std::optional<time::Instant> lastProgressAt;
    /// Kept in the stored layout; nothing sets or reads it.
    std::optional<time::Instant> lastSyncedAt;
    /// True once `listGist`, `isRecording` and `openedAt` came from a source that carries them: only then does a
    /// missing `openedAt` mean the lecture was never opened.
    bool listFieldsKnown = false;
    std::optional<QString> listGist;
    /// A row with a value counts as deleted on this device.
    std::optional<time::Instant> localDeletedAt;
    std::optional<time::Instant> notesUpdatedAt;
    std::optional<time::Instant> openedAt;
    std::optional<std::int64_t> pageCount;
    double processProgress = 0.0;
    std::optional<QString> processingAttemptId;
    std::int64_t progressEpoch = 0;
    /// Set in the transaction that stores the lecture's result row, never reset.
    bool resultDownloaded = false;
    std::optional<time::Instant> sectionsUpdatedAt;
    db::Required<QString> serverId;
    /// Three states: unknown, false, true.
    std::optional<bool> sourceEmbeddable;
    /// "upload", "pdf" or "youtube".
    QString sourceType = QStringLiteral("upload");
    std::optional<QString> sourceUrl;
    /// The server's status as received ("unknown" for a list row without one).
    db::Required<QString> status;
    QStringList tags;
    db::Required<QString> title;
    double uploadProgress = 0.0;

    static const db::Schema<LectureEntity> &schema();
};

/// Conditions for queries of LectureEntity. Texts compare exactly, letter case included.
namespace LectureQueries {

db::Condition<LectureEntity> serverIdEqualTo(const QString &serverId);
/// The rows of any of the ids; an empty list selects nothing.
db::Condition<LectureEntity> serverIdAnyOf(const QStringList &serverIds);
db::Condition<LectureEntity> folderIdEqualTo(const QString &folderId);
db::Condition<LectureEntity> statusEqualTo(const QString &status);
db::Condition<LectureEntity> localDeletedAtIsNull();
db::Condition<LectureEntity> lastPlayedAtIsNotNull();
/// Strictly before the cut-off; a lecture never played is not selected.
db::Condition<LectureEntity> lastPlayedAtLessThan(time::Instant cutoff);

} // namespace LectureQueries

} // namespace tavoni
