/*
 * Builds a `Lecture` from one server task in JSON form. The fields are read through a validator,
 * with the id and creation time asked for as required, while title, duration and upload progress
 * are derived from several keys. The card's origin is not set here, so it keeps its default, the
 * server.
 */
#include "app/models/lecture_from_server_task.h"

#include "app/core/api_response_validator.h"
#include "app/core/json_value.h"
#include "app/models/lecture_page_count.h"

namespace tavoni {

namespace {

// The first key with a valid value wins, the lecture title before the file name; the fixed text is
// used only when neither has one.
QString titleOf(const ApiResponseValidator &task)
{
    for (const QString &key : { QStringLiteral("lecture_title"), QStringLiteral("filename") }) {
        if (task[key].isValid())
            return task.optString(key);
    }
    return QStringLiteral("제목 없음");
}

/// At 16,000 bytes a second when the server did not measure the media.
qint64 durationOf(const ApiResponseValidator &task)
{
    const qint64 measured = task.optInt(QStringLiteral("file_duration_seconds"));
    if (measured > 0)
        return measured;
    const qint64 size = task.optInt(QStringLiteral("file_size"));
    // Whole division drops the part second: 40000 bytes gives 2, and fewer than 16000 gives 0.
    return size < 1 ? 0 : size / 16000;
}

} // namespace

std::optional<QString> nonEmptyTrimmed(const QVariant &value)
{
    // Checked before `toString()`, which would turn a number such as 5 into the text "5" instead
    // of none.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString trimmed = value.toString().trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(std::move(trimmed));
}

Lecture lectureFromServerTask(const QVariant &json)
{
    // `toMap()` gives an empty map for a value that can't be read as one, so such input meets the
    // required fields below as missing keys.
    const ApiResponseValidator task(json.toMap(), QStringLiteral("Task"));
    Lecture lecture;
    const qint64 totalChunks = task.optInt(QStringLiteral("total_chunks"));
    const qint64 receivedChunks = task.optInt(QStringLiteral("received_chunks"));
    lecture.processingAttemptId = nonEmptyTrimmed(task.optString(QStringLiteral("processing_attempt_id")));
    lecture.id = task.requireString(QStringLiteral("id"));
    lecture.title = titleOf(task);
    lecture.folderId = task.nullableString(QStringLiteral("folder_id"));
    lecture.createdAt = task.requireDateTime(QStringLiteral("created_at"));
    lecture.durationSeconds = durationOf(task);
    lecture.status = task.optString(QStringLiteral("status"), QStringLiteral("unknown"));
    // The server's "progress" is the processing share; `lecture.progress` is the upload share,
    // worked out from the chunk counts at the end.
    lecture.processProgress = task.optDouble(QStringLiteral("progress"));
    lecture.completedAt = task.optDateTime(QStringLiteral("processing_completed_at"));
    lecture.sourceType = task.optString(QStringLiteral("source_type"), QStringLiteral("upload"));
    lecture.sourceUrl = task.nullableString(QStringLiteral("source_url"));
    lecture.sourceEmbeddable = task.nullableBool(QStringLiteral("source_embeddable"));
    lecture.delayNotifiedAt = task.optDateTime(QStringLiteral("delay_notified_at"));
    lecture.progressEpoch = task.optInt(QStringLiteral("progress_epoch"));
    lecture.lastProgressAt = task.optDateTime(QStringLiteral("last_progress_at"));
    // The raw value is passed on so that `nonEmptyTrimmed` sees its type; a blank message becomes
    // none, which QML reads as null.
    lecture.failureMessage = nonEmptyTrimmed(task[QStringLiteral("failure_message")]);
    lecture.failureAction = nonEmptyTrimmed(task[QStringLiteral("failure_action")]);
    lecture.notesUpdatedAt = task.optDateTime(QStringLiteral("notes_updated_at"));
    lecture.sectionsUpdatedAt = task.optDateTime(QStringLiteral("sections_updated_at"));
    lecture.pageCount = lecturePageCountInRange(jsonIntegral(task[QStringLiteral("page_count")]));
    lecture.chaptersUpdatedAt = task.optDateTime(QStringLiteral("chapters_updated_at"));
    lecture.listGist = nonEmptyTrimmed(task[QStringLiteral("list_gist")]);
    const QVariant recording = task[QStringLiteral("is_recording")];
    // The type test keeps `toBool()` from turning a number or text into true, so only a real JSON
    // true marks a recording.
    lecture.isRecording = recording.typeId() == QMetaType::Bool && recording.toBool();
    lecture.openedAt = task.optDateTime(QStringLiteral("opened_at"));
    // Asks whether the key is there, not what it holds: a null or blank gist leaves `listGist`
    // empty but still counts as known. "is_recording" plays no part in this.
    lecture.listFieldsKnown = task.json().contains(QStringLiteral("list_gist"));
    // Zero chunks would mean dividing by zero, so that case is 0. The casts keep the fraction: 3
    // of 4 chunks gives 0.75, where integer division would give 0.
    lecture.progress = totalChunks < 1 ? 0.0 : static_cast<double>(receivedChunks) / static_cast<double>(totalChunks);
    return lecture;
}

} // namespace tavoni
