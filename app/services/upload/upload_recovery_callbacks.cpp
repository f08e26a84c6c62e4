#include "app/services/upload/upload_recovery_callbacks.h"

#include "app/core/supported_formats.h"
#include "app/data/local_database.h"
#include "app/data/media_upload_job_entity.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/upload/audio_extract_service.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace tavoni {

namespace {

const QString kExtractionEvent = QStringLiteral("upload_audio_extraction");

/// The job as stored now has a media asset, which the asset store keeps for the lecture on completion.
bool hasAsset(const QString &mediaJobId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return false;
    const std::optional<MediaUploadJobEntity> job
        = ledger::readJob(database->collection<MediaUploadJobEntity>(), mediaJobId);
    return job && job->assetId && !job->assetId->isEmpty();
}

bool isNonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace

UploadRecoveryCallbacks::UploadRecoveryCallbacks(Parts parts)
    : m_parts(std::move(parts))
{
}

UploadAttemptRecoveryCallbacks UploadRecoveryCallbacks::bound()
{
    return {
        .cancelTransportSession
        = [this](MediaUploadAttemptRecoverySnapshot snapshot) { return cancelTransportSession(std::move(snapshot)); },
        .sourceExists = [this](const MediaUploadAttemptRecoverySnapshot &snapshot) { return sourceExists(snapshot); },
        .preserveLocalAudio
        = [this](MediaUploadAttemptRecoverySnapshot snapshot,
              QString taskId) { return preserveLocalAudio(std::move(snapshot), std::move(taskId)); },
        .deleteSourceAfterSuccess
        = [this](MediaUploadAttemptRecoverySnapshot snapshot) { return deleteSourceAfterSuccess(std::move(snapshot)); },
    };
}

UploadAttemptRecoveryCallbacks UploadRecoveryCallbacks::owning(Parts parts)
{
    auto self = std::make_shared<UploadRecoveryCallbacks>(std::move(parts));
    UploadAttemptRecoveryCallbacks callbacks = self->bound();
    // Each function holds the object, so it lives as long as the last copy of any of them.
    const auto holding = [self](auto function) {
        return [self, function = std::move(function)](
                   auto &&...arguments) { return function(std::forward<decltype(arguments)>(arguments)...); };
    };
    return { .cancelTransportSession = holding(std::move(callbacks.cancelTransportSession)),
        .sourceExists = holding(std::move(callbacks.sourceExists)),
        .preserveLocalAudio = holding(std::move(callbacks.preserveLocalAudio)),
        .deleteSourceAfterSuccess = holding(std::move(callbacks.deleteSourceAfterSuccess)) };
}

QCoro::Task<void> UploadRecoveryCallbacks::cancelTransportSession(MediaUploadAttemptRecoverySnapshot)
{
    // Every transfer of this platform runs inside the app and ends with its run; none outlives it to cancel.
    co_return;
}

bool UploadRecoveryCallbacks::sourceExists(const MediaUploadAttemptRecoverySnapshot &snapshot) const
{
    return !snapshot.localPath.isEmpty() && QFileInfo(snapshot.localPath).isFile();
}

QCoro::Task<bool> UploadRecoveryCallbacks::preserveLocalAudio(
    MediaUploadAttemptRecoverySnapshot snapshot, QString taskId)
{
    if (!sourceExists(snapshot))
        co_return false;
    if (hasAsset(snapshot.mediaJobId))
        co_return true;

    const QString named = snapshot.originalFilename && !snapshot.originalFilename->isEmpty()
        ? *snapshot.originalFilename
        : snapshot.localPath;
    const bool video = SupportedFormats::isExtractableVideo(named);
    const QString output
        = video ? m_parts.folders.recoveryExtractionPathFor(snapshot.mediaJobId).value_or(QString()) : QString();
    // The sweeps of the extraction folder spare a file only for a job whose upload holds its lease; this run holds
    // none, so it holds its file here until it ends.
    const std::shared_ptr<void> held = output.isEmpty() ? nullptr : m_parts.folders.holdExtraction(output);
    std::optional<QString> extracted;
    try {
        QString kept = snapshot.localPath;
        if (video) {
            QCoro::Task<void> started = recordExtraction(snapshot, taskId, QStringLiteral("started"));
            co_await std::move(started);
            if (output.isEmpty())
                throw std::runtime_error("the job's id names no extraction file");
            // A run killed while it extracted left its file; the host never writes over a file that is there.
            m_parts.folders.deleteFileBestEffort(output);
            QCoro::Task<std::optional<QString>> extraction = m_parts.extractor.extractAudio(output, snapshot.localPath);
            extracted = co_await std::move(extraction);
            if (!extracted || !isNonEmptyFile(*extracted)) {
                QCoro::Task<void> failed = recordExtraction(snapshot, taskId, QStringLiteral("failed"));
                co_await std::move(failed);
                if (extracted)
                    m_parts.folders.deleteFileBestEffort(*extracted);
                m_parts.folders.deleteFileBestEffort(output);
                co_return false;
            }
            QCoro::Task<void> completed = recordExtraction(snapshot, taskId, QStringLiteral("completed"));
            co_await std::move(completed);
            kept = *extracted;
        }
        QCoro::Task<bool> saving = m_parts.storage.save(kept, taskId);
        // Only a store that answered true has the audio; anything else leaves the job's file as the one copy.
        const bool saved = co_await std::move(saving);
        if (extracted)
            m_parts.folders.deleteFileBestEffort(*extracted);
        co_return saved;
    } catch (...) {
    }
    if (video) {
        QCoro::Task<void> failed = recordExtraction(snapshot, taskId, QStringLiteral("failed"));
        co_await std::move(failed);
    }
    if (extracted)
        m_parts.folders.deleteFileBestEffort(*extracted);
    if (!output.isEmpty())
        m_parts.folders.deleteFileBestEffort(output);
    co_return false;
}

QCoro::Task<void> UploadRecoveryCallbacks::deleteSourceAfterSuccess(MediaUploadAttemptRecoverySnapshot snapshot)
{
    m_parts.folders.deleteOwnedLocalCopy(snapshot.localPath);
    if (snapshot.sourceKind == storedText(MediaJobSourceKind::AppRecording) && m_parts.removePendingRecording)
        m_parts.removePendingRecording(snapshot.mediaJobId);
    co_return;
}

QCoro::Task<void> UploadRecoveryCallbacks::recordExtraction(
    MediaUploadAttemptRecoverySnapshot snapshot, QString taskId, QString result)
{
    UploadDiagnosticEvent event;
    event.eventName = kExtractionEvent;
    event.sourceKind = snapshot.sourceKind;
    event.result = result;
    event.mediaJobId = snapshot.mediaJobId;
    event.processingAttemptId = snapshot.processingAttemptId;
    event.taskId = taskId;
    QCoro::Task<void> recorded = m_parts.diagnostics.record(event);
    co_await std::move(recorded);
}

} // namespace tavoni
