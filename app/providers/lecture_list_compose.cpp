/*
 * Joins server cards, upload jobs and pending recordings into one sorted list. The server cards
 * are first indexed by card id and by attempt id, and each job is looked up there to decide
 * whether it shows a card of its own or leaves the lecture to the server's. A job that shows
 * pushes out the server card it matched. Pending recordings come last and are skipped when a card
 * with their "pending:" id is already there.
 */
#include "app/providers/lecture_list_compose.h"

#include "app/core/lecture_title.h"
#include "app/core/supported_formats.h"
#include "app/providers/lecture_sort.h"
#include "app/services/upload/upload_card_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tavoni {

namespace {

// Needs both the finished upload and a task id that is not empty; cardOfUploadJob dereferences
// serverTaskId on the strength of this answer.
bool isHandedOff(const MediaUploadJobEntity &job)
{
    return job.uploadState.value() == QStringLiteral("completed") && job.serverTaskId && !job.serverTaskId->isEmpty();
}

bool isProgressBarState(const QString &uploadState)
{
    static const QSet<QString> states { QStringLiteral("preparing"), QStringLiteral("initializing"),
        QStringLiteral("uploading"), QStringLiteral("finalizing") };
    return states.contains(uploadState);
}

// The third map leads from an attempt to its card, so that a job matched by attempt alone can
// still name the server card to take out.
struct ServerStatuses
{
    QHash<QString, QString> byCardId;
    QHash<QString, QString> byAttemptId;
    QHash<QString, QString> cardIdByAttemptId;
};

ServerStatuses statusesOf(const QList<Lecture> &serverCards)
{
    ServerStatuses statuses;
    for (const Lecture &card : serverCards) {
        statuses.byCardId.insert(card.id, card.status);
        if (card.processingAttemptId) {
            // Should two cards carry the same attempt, the later one wins in both maps, so the
            // status and the card id still belong to the same card.
            statuses.byAttemptId.insert(*card.processingAttemptId, card.status);
            statuses.cardIdByAttemptId.insert(*card.processingAttemptId, card.id);
        }
    }
    return statuses;
}

// The task id goes first and the attempt id is the fallback. mergeUploadJobs looks in the same
// order, so the card it removes is the one whose status was judged here; change both together.
std::optional<QString> matchingServerStatus(const MediaUploadJobEntity &job, const ServerStatuses &statuses)
{
    if (job.serverTaskId && statuses.byCardId.contains(*job.serverTaskId))
        return statuses.byCardId.value(*job.serverTaskId);
    if (job.processingAttemptId && statuses.byAttemptId.contains(*job.processingAttemptId))
        return statuses.byAttemptId.value(*job.processingAttemptId);
    return std::nullopt;
}

// Failed and canceled tasks speak for the upload only once the upload itself completed: before that the failure is
// an older attempt's and the local card still has work to show.
bool serverTaskOwnsCard(const QString &serverStatus, const QString &uploadState)
{
    const MediaJobServerState state = readServerState(serverStatus);
    if (cardOwnershipUnconditionalServerStatuses().contains(state))
        return true;
    if (state == MediaJobServerState::Failed || state == MediaJobServerState::Canceled)
        return uploadState == QStringLiteral("completed");
    // With any other status the job keeps its card, and mergeUploadJobs removes the server's one.
    return false;
}

bool showsCard(const MediaUploadJobEntity &job, const ServerStatuses &statuses)
{
    static const QSet<QString> deleting { QStringLiteral("deleteRequested"), QStringLiteral("localDeletePending"),
        QStringLiteral("tombstoned") };
    // A job under deletion hides its own card but replaces nothing, so a server card it matches
    // stays in the list.
    if (deleting.contains(job.deletionState.value()))
        return false;
    const std::optional<QString> serverStatus = matchingServerStatus(job, statuses);
    // For example, a job still "uploading" keeps its card against a matching server status that
    // reads as Failed; once it is "completed" but has no task id, the same status hides it.
    if (!isHandedOff(job))
        return !serverStatus || !serverTaskOwnsCard(*serverStatus, job.uploadState.value());
    // Handed over: only until the server lists the task.
    return !serverStatus && !job.serverSightedAt;
}

// Absent, blank and internal-id names all come back as none, so that the caller's value_or moves
// on to its next choice.
std::optional<QString> shownName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty() || looksLikeInternalMediaId(trimmed))
        return std::nullopt;
    return trimmed;
}

} // namespace

// The flags below are tested in order of precedence: handed off, importing, waiting, progress bar.
// Each excludes those before it, so a handed-off job shows as "queued" whatever its other fields
// say.
Lecture cardOfUploadJob(const MediaUploadJobEntity &job)
{
    const QString uploadState = job.uploadState.value();
    const bool handedOff = isHandedOff(job);
    const bool completing = !handedOff && isCompletingPresentation(job);
    const bool importingShared = job.localState.value() == QStringLiteral("acquiring")
        && job.sourceKind.value() == QStringLiteral("sharedFile");
    const bool waiting = !handedOff && !importingShared && uploadState == QStringLiteral("waiting");
    const bool progressBar = !handedOff && !importingShared && !waiting && isProgressBarState(uploadState);
    // Holds only until the chunk count is known: an "initializing" job with 0 chunks shows as
    // "preparing", with 8 chunks as "uploading".
    const bool preparing = progressBar && job.totalChunks == 0
        && (uploadState == QStringLiteral("preparing") || uploadState == QStringLiteral("initializing"));
    const bool retrying = !handedOff && uploadState == QStringLiteral("transientFailed");
    const bool pdf = job.pageCount.has_value() || SupportedFormats::isPdf(job.localPath.value());

    Lecture card;
    // A handed-off job takes the server's id, so the card keeps its id when the server's own card
    // follows. The prefix marks local cards, and composeCards looks for the same form.
    card.id = handedOff ? *job.serverTaskId : QStringLiteral("pending:") + job.mediaJobId.value();
    card.title = shownName(job.title).value_or(shownName(job.originalFilename).value_or(QStringLiteral("저장된 강의")));
    card.createdAt = job.startedAt.value_or(job.createdAt.value());
    // Counted in its folder from the start, not only once the server lists it there.
    card.folderId = job.pendingFolderId;
    card.durationSeconds = job.durationSeconds;
    if (handedOff || waiting)
        card.status = QStringLiteral("queued");
    else if (importingShared)
        card.status = QStringLiteral("importing");
    else if (preparing)
        card.status = QStringLiteral("preparing");
    else if (progressBar)
        card.status = QStringLiteral("uploading");
    else
        card.status = QStringLiteral("pending_recording");
    // A completing job shows a full bar whatever its counts. Otherwise 3 of 12 chunks give 0.25,
    // and a total of 0 gives 0.0 instead of a division by zero.
    if (completing)
        card.progress = 1.0;
    else
        card.progress = job.totalChunks >= 1 ? double(job.uploadedChunks) / double(job.totalChunks) : 0.0;
    card.isCompleting = completing;
    // A missing count is taken as 0, so the note appears from the second server failure on.
    if (completing && job.completionServerFailures.value_or(0) >= 2)
        card.statusNote = QStringLiteral("서버 문제로 늦어지고 있어요. 자동으로 다시 시도해요");
    // Taken only when the attempt on show is the one being processed, so that a number kept for
    // another attempt does not appear on this card.
    if (preparing && job.presentationAttemptId == job.processingAttemptId)
        card.extractionProgress = job.extractionProgress;
    card.processProgress = 0;
    // True in exactly the cases where the status above fell through to "pending_recording"; a new
    // status branch has to be reflected here too.
    card.isPendingRecording = !handedOff && !importingShared && !waiting && !progressBar;
    card.localPath = job.localPath.value();
    card.processingAttemptId = job.processingAttemptId;
    // Upload state and errors are left unset after the handover, when the card stands for the
    // server's task.
    if (!handedOff) {
        card.uploadState = uploadState;
        card.actionRequiredReason = job.actionRequiredReason.value();
        card.lastError = job.lastError;
    }
    if (retrying)
        card.nextAttemptAt = job.nextAttemptAt;
    card.sourceType = pdf ? QStringLiteral("pdf") : QStringLiteral("upload");
    if (pdf)
        card.pageCount = job.pageCount;
    card.origin = handedOff ? LectureCardOrigin::server : LectureCardOrigin::local;
    card.isRecording = job.sourceKind.value() == QStringLiteral("appRecording")
        || job.sourceKind.value() == QStringLiteral("webRecording");
    card.listFieldsKnown = false;
    return card;
}

Lecture cardOfPendingRecording(const PendingRecordingEntity &recording)
{
    Lecture card;
    card.id = QStringLiteral("pending:") + recording.localId;
    card.title = recording.displayTitle();
    card.createdAt = recording.startedAt;
    card.durationSeconds = recording.durationSeconds;
    card.status = QStringLiteral("pending_recording");
    card.isPendingRecording = true;
    card.localPath = recording.filePath;
    card.sourceType = QStringLiteral("upload");
    card.origin = LectureCardOrigin::local;
    card.isRecording = true;
    return card;
}

// Jobs are judged against the full server list before anything is removed, so the order of the
// jobs does not affect which of them show. Two jobs that match the same server card can both show,
// and the card is removed once.
QList<Lecture> mergeUploadJobs(QList<Lecture> serverCards, const QList<MediaUploadJobEntity> &jobs)
{
    const ServerStatuses statuses = statusesOf(serverCards);
    // These pointers refer into `jobs`, which must stay unchanged until the cards are made below.
    QList<const MediaUploadJobEntity *> shown;
    QSet<QString> replaced;
    for (const MediaUploadJobEntity &job : jobs) {
        if (!showsCard(job, statuses))
            continue;
        shown.append(&job);
        if (job.serverTaskId && statuses.byCardId.contains(*job.serverTaskId))
            replaced.insert(*job.serverTaskId);
        else if (job.processingAttemptId && statuses.cardIdByAttemptId.contains(*job.processingAttemptId))
            replaced.insert(statuses.cardIdByAttemptId.value(*job.processingAttemptId));
    }
    serverCards.removeIf([&replaced](const Lecture &card) { return replaced.contains(card.id); });
    for (const MediaUploadJobEntity *job : shown)
        serverCards.append(cardOfUploadJob(*job));
    return serverCards;
}

QList<Lecture> composeCards(const QList<Lecture> &serverCards, const QList<MediaUploadJobEntity> &jobs,
    const QList<PendingRecordingEntity> &pendingRecordings)
{
    QList<Lecture> cards = mergeUploadJobs(serverCards, jobs);
    QSet<QString> ids;
    for (const Lecture &card : cards)
        ids.insert(card.id);
    for (const PendingRecordingEntity &recording : pendingRecordings) {
        // A job with media job id "a1" that is not handed over has the card "pending:a1", so a
        // recording with local id "a1" adds no second card.
        if (!ids.contains(QStringLiteral("pending:") + recording.localId))
            cards.append(cardOfPendingRecording(recording));
    }
    return applyLectureSort(std::move(cards), LectureSort::oldest);
}

} // namespace tavoni
