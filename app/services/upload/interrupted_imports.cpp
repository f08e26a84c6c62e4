/*
 * Repairs upload jobs that are still marked as acquiring their file although no running import
 * carries them. Jobs with a recorded source path go through an asynchronous pass, one at a time
 * and under a time limit: the source is copied again if it exists, otherwise a complete target or
 * part file is committed, otherwise the job is marked for reselection. Shared-file jobs without a
 * source path have nothing to copy from, so a separate synchronous step marks them failed. Both
 * routes skip jobs that the import service lists as in flight and jobs with a local deletion
 * intent.
 */
#include "app/services/upload/interrupted_imports.h"

#include "app/data/local_database.h"
#include "app/services/installed_service.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "platform/async/delay.h"
#include "platform/async/spawn.h"
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavoni {

namespace {

using E = MediaUploadJobEntity;

// The missing source path is what separates these jobs from resumable ones: resumeAll skips jobs
// without a path, and only jobs without one are closed as placeholders.
bool isSharedPlaceholder(const E &job)
{
    return job.sourceKind.value() == storedText(MediaJobSourceKind::SharedFile)
        && job.localState.value() == MediaJobLocalState::acquiring && !job.importSourcePath;
}

// Gives copies filtered in memory, so callers can write to jobs while they loop over the result. A
// database that is not open gives an empty list, which makes both repairs do nothing.
std::vector<E> acquiringJobs()
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return {};
    std::vector<E> acquiring;
    for (E &job : database->collection<E>().query().findAll()) {
        if (job.localState.value() == MediaJobLocalState::acquiring)
            acquiring.push_back(std::move(job));
    }
    return acquiring;
}

// The job's part files beside its target (not in subfolders), in directory order.
QStringList partFileCandidates(const E &job)
{
    const QFileInfo target(job.localPath.value());
    const QDir folder = target.dir();
    if (!folder.exists())
        return {};
    const QStringList prefixes = partPrefixesFor(job);
    QStringList candidates;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (isPartFileOf(name, prefixes))
            candidates.append(folder.filePath(name));
    }
    return candidates;
}

// Removal is best effort: a file that cannot be removed is passed over without an error.
void removeAll(const QStringList &paths, const QString &except = {})
{
    for (const QString &path : paths) {
        if (path != except)
            QFile::remove(path);
    }
}

} // namespace

QString shareInboxDir()
{
    // Under the app's own folder: a fixed name in the shared temporary folder could be made by anyone first.
    return QDir::cleanPath(paths::dataRoot() + QStringLiteral("/share_inbox"));
}

bool isOwnedShareInboxSource(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Cleaning the path first resolves ".." parts, so "share_inbox/../a.m4a" does not count as
    // inside. The slash added in the comparison keeps a sibling such as "share_inbox_old" from
    // matching on its prefix.
    const QString normalized = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString inbox = shareInboxDir();
    return normalized == inbox || normalized.startsWith(inbox + u'/');
}

InterruptedImports::InterruptedImports(
    UploadAccountScope &scope, MediaImport &import, UploadDiagnosticService &diagnostics)
    : m_scope(scope)
    , m_import(import)
    , m_diagnostics(diagnostics)
{
}

QCoro::Task<void> InterruptedImports::resumeInterruptedImports(QString ownerUserId)
{
    // One pass at a time: a second start-up repair finds the jobs of the first still in flight anyway.
    if (m_running)
        co_return;
    // Cleared on both the normal and the throwing exit; a flag left set would turn each later pass
    // of this object into an immediate return. A call made during a pass returns at once and does
    // not wait for it.
    m_running = true;
    try {
        QCoro::Task<void> resuming = resumeAll(std::move(ownerUserId));
        co_await std::move(resuming);
    } catch (...) {
        m_running = false;
        throw;
    }
    m_running = false;
}

QCoro::Task<void> InterruptedImports::resumeAll(QString ownerUserId)
{
    // The token ties the pass to this owner's account scope; without one, nothing is touched.
    const std::optional<UploadAccountScopeToken> token = m_scope.capture(ownerUserId);
    if (!token)
        co_return;
    // The list is a snapshot taken once, but the in-flight ids are asked for again at each job,
    // because earlier jobs may have been awaited for a long time in between.
    for (const E &job : acquiringJobs()) {
        if (job.ownerUserId != ownerUserId || !job.importSourcePath || hasLocalDeletionIntent(job)
            || m_import.inFlightImportJobIds().contains(job.mediaJobId.value()))
            continue;
        const QString sourcePath = *job.importSourcePath;
        // The failure is carried out of the try block because co_await is not allowed inside a
        // catch handler. Catching it here also lets the loop go on to the next job.
        std::optional<QString> failureText;
        try {
            // A resume that runs out of time is not stopped: once the job is marked, its copy finds the job moved
            // on, gives up and removes its part file.
            QCoro::Task<void> resuming = async::withTimeout(async::toFuture(resumeOne(job, sourcePath, *token)),
                std::chrono::duration_cast<async::Micros>(resumeLimit));
            co_await std::move(resuming);
        } catch (const async::TimeoutError &) {
            failureText = QStringLiteral("파일 이어받기가 너무 오래 걸려 멈췄습니다.");
        } catch (const std::exception &error) {
            failureText = QString::fromUtf8(error.what());
        } catch (...) {
            // Even a null string engages the optional, so an unknown exception still gets the job
            // marked below.
            failureText = QString();
        }
        // The account may have changed during the wait, so the job is marked only while the token
        // is still current.
        if (failureText && m_scope.isCurrent(*token)) {
            QCoro::Task<void> marking
                = m_import.markInterruptedImportForReselection(job.mediaJobId.value(), *failureText, sourcePath);
            co_await std::move(marking);
        }
    }
}

// The arguments are taken by value because this coroutine can run on after its time limit, when
// the caller's loop has already left the job behind.
QCoro::Task<void> InterruptedImports::resumeOne(E job, QString sourcePath, UploadAccountScopeToken token)
{
    if (QFileInfo::exists(sourcePath)) {
        // Part files of the job are left by a run that ended mid-copy (no copy of this run carries the job): the
        // source still holds every byte, and the part-file sweep running beside this copy spares them while the
        // job acquires its file, so they would outlive the commit.
        removeAll(partFileCandidates(job));
        // Measured from the source as it is now, not taken from the size stored in the job.
        const std::int64_t size = verifiedFileSize(sourcePath);
        QCoro::Task<E> copying = m_import.copyExternalIntoJob(
            token, size, job.mediaJobId.value(), sourcePath, isOwnedShareInboxSource(sourcePath));
        co_await std::move(copying);
        co_return;
    }
    // A missing source can mean that it was already moved to the target or a part file, so this is
    // tried before the user is asked for the file again.
    if (tryRecoverAlreadyMovedImport(job, sourcePath))
        co_return;
    QCoro::Task<void> marking = m_import.markInterruptedImportForReselection(
        job.mediaJobId.value(), QStringLiteral("재개할 원본 파일을 찾지 못했습니다."), sourcePath);
    co_await std::move(marking);
}

bool InterruptedImports::tryRecoverAlreadyMovedImport(const E &job, const QString &sourcePath)
{
    // The stored size is the only evidence used here that a file is complete, so a job without a
    // positive size cannot be recovered. With 5000 bytes stored, a part file of 4999 is rejected
    // and one of 5000 is accepted.
    if (!job.ownerUserId || job.fileSizeBytes <= 0)
        return false;
    const QString target = job.localPath.value();
    const QString owner = *job.ownerUserId;
    const QString mediaJobId = job.mediaJobId.value();
    const QFileInfo existing(target);
    // The file had already reached its target, so only the commit in the job record is left to do.
    if (existing.exists() && existing.size() == job.fileSizeBytes)
        return m_import.commitAcquiredFileIfCurrent(job.fileSizeBytes, mediaJobId, owner, sourcePath);

    const QStringList candidates = partFileCandidates(job);
    QString chosen;
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.exists() && info.size() == job.fileSizeBytes) {
            chosen = candidate;
            break;
        }
    }
    // With the source gone, incomplete part files cannot be finished, so they are deleted and the
    // caller asks for the file again.
    if (chosen.isEmpty()) {
        removeAll(candidates);
        return false;
    }
    bool committed = false;
    try {
        // A target still present here has the wrong size. It must go first, because QFile::rename
        // refuses to overwrite an existing file.
        if (QFileInfo::exists(target))
            QFile::remove(target);
        if (QFile::rename(chosen, target) && verifiedFileSize(target) == job.fileSizeBytes)
            committed = m_import.commitAcquiredFileIfCurrent(job.fileSizeBytes, mediaJobId, owner, sourcePath);
    } catch (...) {
        committed = false;
    }
    // The chosen file is spared because, if the rename failed, it still holds the complete import
    // under its old name.
    removeAll(candidates, chosen);
    return committed;
}

bool InterruptedImports::markSharedImportFailed(
    const QString &mediaJobId, const std::optional<QString> &failureText, const QString &ownerUserId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return false;
    // The job is read and checked inside the write transaction, so the decision rests on its
    // current record and not on a caller's older copy. Returning nothing leaves the job unwritten
    // and makes the whole call answer false.
    const std::optional<E> marked = database->writeTxn([&](db::WriteTxn &txn) -> std::optional<E> {
        const db::Collection<E> jobs = database->collection<E>();
        std::optional<E> job = ledger::readJob(jobs, mediaJobId);
        if (!job || job->ownerUserId != ownerUserId || job->localState.value() != MediaJobLocalState::acquiring
            || job->importSourcePath || hasLocalDeletionIntent(*job))
            return std::nullopt;
        job->localState = QString(MediaJobLocalState::missing);
        job->uploadState = storedText(MediaJobUploadState::ActionRequired);
        job->originalDurability = QString(MediaJobDurability::reselectRequired);
        job->actionRequiredReason = storedText(MediaJobActionRequiredReason::ReselectRequired);
        // A given reason is summarized for the user and put in brackets; a missing or empty one
        // gives the plain request to share the file again.
        job->lastError = failureText && !failureText->isEmpty()
            ? QStringLiteral("공유받은 파일을 가져오지 못했어요. (")
                + MediaImport::summarizeImportFailureForUser(failureText) + QLatin1Char(')')
            : QStringLiteral("공유받은 파일을 가져오지 못했어요. 다시 공유해 주세요.");
        jobs.put(txn, *job);
        return job;
    });
    if (!marked)
        return false;
    // Reached only after the job was marked, so a refused call neither drops an in-flight entry
    // nor records an event.
    m_import.forgetInFlightImport(mediaJobId);
    UploadDiagnosticEvent event;
    event.eventName = QStringLiteral("import_copy_failed");
    event.sourceKind = marked->sourceKind.value();
    event.result = MediaImport::classifyImportFailureMessage(failureText);
    event.mediaJobId = mediaJobId;
    // Runs detached, so the caller gets its answer without waiting for the diagnostic record.
    async::spawn(m_diagnostics.record(std::move(event)), QStringLiteral("upload diagnostics"));
    return true;
}

void InterruptedImports::repairOrphanedSharedPlaceholders()
{
    for (const E &job : acquiringJobs()) {
        // A job without an owner is skipped because the marking step compares the owner it is
        // given with the stored one.
        if (!isSharedPlaceholder(job) || m_import.inFlightImportJobIds().contains(job.mediaJobId.value())
            || hasLocalDeletionIntent(job) || !job.ownerUserId)
            continue;
        markSharedImportFailed(job.mediaJobId.value(),
            QStringLiteral("앱이 종료돼 공유받은 파일 가져오기가 중단됐습니다."), *job.ownerUserId);
    }
}

const state::ServiceProvider<InterruptedImports> interruptedImportsProvider { QStringLiteral("interruptedImports"),
    state::Lifetime::KeepAlive, requireInstalled<InterruptedImports>("the resumption of interrupted imports") };

} // namespace tavoni
