/*
 * Swaps the local file behind an upload job: one transaction takes the job off its old file, the
 * media import copies the new one, and then the copy is adopted or the old asset is put back. The
 * row's replacedAssetId carries the old asset across that gap, and whichever step settles the
 * asset clears it in its own transaction. A pass over the stored jobs finishes in the same way
 * what an ended process left open. The set of running jobs keeps that pass off replacements still
 * under way here.
 */
#include "app/services/upload/media_file_replacement.h"

#include "app/data/local_database.h"
#include "app/services/installed_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_file_check.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_error.h"
#include "platform/async/delay.h"
#include "platform/log/log.h"

#include <QDir>

namespace tavoni {

namespace {

using E = MediaUploadJobEntity;

const QString kChangedMeanwhile
    = QStringLiteral("파일을 바꾸는 사이 업로드 상태가 바뀌었어요. 목록을 확인하고 다시 시도해 주세요.");

// Compares cleaned path text only and does not resolve links. The added slash keeps a sibling out:
// "/data/inbox2/a.m4a" does not lie in "/data/inbox".
bool liesIn(const QString &path, const QString &folder)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + u'/');
}

} // namespace

MediaFileReplacement::MediaFileReplacement(
    time::Clock &clock, UploadAccountScope &scope, UploadFolders &folders, AudioAssetStore &assets, MediaImport &import)
    : m_clock(clock)
    , m_scope(scope)
    , m_folders(folders)
    , m_assets(assets)
    , m_import(import)
{
}

// Checks everything once before the first suspension, for an early refusal, and again inside the
// transaction that takes the job off its file. After that transaction a failure can no longer just
// throw: the row already names the new path, so it has to be marked and its asset restored first.
QCoro::Task<E> MediaFileReplacement::replaceExternalFile(QString mediaJobId, QString originalFilename,
    QString sourcePath, QString title, std::optional<std::int64_t> pageCount)
{
    if (sourcePath.isEmpty())
        throw UploadLedgerStateError(QStringLiteral("교체할 파일 경로가 없어요."));
    const std::int64_t size = requireUsableMediaFile(sourcePath);
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
    // This copy of the row is kept for the comparison inside the transaction, which refuses the
    // replacement if the job moved on in the meantime.
    const std::optional<E> before = ledger::readJob(jobs, mediaJobId);
    if (!before || !before->ownerUserId || before->ownerUserId->isEmpty())
        throw UploadLedgerStateError(QStringLiteral("교체할 업로드 작업을 찾지 못했어요."));
    const QString owner = *before->ownerUserId;
    const std::optional<UploadAccountScopeToken> token = m_scope.capture(owner);
    if (!token)
        throw UploadLedgerStateError(QStringLiteral("로그인 계정이 바뀌어 파일 교체를 멈춴어요."));
    if (!isFileReplaceable(*before, m_clock.now()))
        throw UploadLedgerStateError(QStringLiteral("이 파일은 지금 올리는 중이라 바꿀 수 없어요."));
    // A name of its own for every replacement, so the new copy never lands on the old one before the commit.
    const QString copyName = MediaImport::inboxFileName(
        mediaJobId + QStringLiteral("-r") + QString::number(m_clock.now().micros), originalFilename, sourcePath);
    // For job "j1" at 1700 microseconds and "talk.m4a" this ends in "j1-r1700.m4a". Part files of
    // that copy do not start with "j1.", so partPrefixesFor finds them through the localPath
    // stored below.
    const QString copyPath = m_folders.inboxDir() + u'/' + copyName;

    QCoro::Task<void> turn = async::delay(async::Micros(0));
    co_await std::move(turn);
    std::optional<QString> previousCopy;
    std::optional<QString> releasedAsset;
    // All refusals come before the first write, so a refused job keeps its file, asset and state.
    // The checks repeat the earlier ones because other work of the event loop may have run during
    // the delay above.
    database.writeTxn([&](db::WriteTxn &txn) {
        std::optional<E> job = ledger::readJob(jobs, mediaJobId);
        if (!job || job->ownerUserId != owner)
            throw UploadLedgerStateError(QStringLiteral("파일 교체 대상이 바뀌었어요."));
        if (!m_scope.isCurrent(*token) || !isUnchangedSinceReplaceRead(*job, *before)
            || !isFileReplaceable(*job, m_clock.now()))
            throw UploadLedgerStateError(kChangedMeanwhile);
        // A job without an asset owns its file only when that lies in the inbox; a path elsewhere
        // is never noted for deletion. A job with an asset leaves the file to the asset store.
        if (!job->assetId) {
            if (liesIn(job->localPath.value(), m_folders.inboxDir()))
                previousCopy = job->localPath.value();
        } else {
            m_assets.releaseForJobInTxn(txn, *job->assetId, mediaJobId, owner);
            // An older one still named here was superseded by the asset the job took since.
            if (job->replacedAssetId && job->replacedAssetId != job->assetId)
                m_assets.releaseForJobInTxn(txn, *job->replacedAssetId, mediaJobId, owner, true);
            releasedAsset = job->assetId;
            // Must be written together with the reset of assetId. It is the only trace of the old
            // asset in the row, and the start-up pass skips jobs that do not have it.
            job->replacedAssetId = job->assetId;
            job->assetId.reset();
        }
        // The copy step insists on exactly this state and this importSourcePath, both when it
        // starts and when it commits. Changing either one while the copy runs cancels it.
        job->localState = QString(MediaJobLocalState::acquiring);
        job->uploadState = storedText(MediaJobUploadState::Preparing);
        job->actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
        job->localPath = copyPath;
        job->importSourcePath = sourcePath;
        job->originalFilename = originalFilename;
        // A blank title keeps the old one, and "  Talk " is stored as "Talk". The page count below
        // has no such fallback: a missing value clears the stored one.
        if (!title.trimmed().isEmpty())
            job->title = title.trimmed();
        job->fileSizeBytes = size;
        job->pageCount = pageCount;
        job->processingAttemptId.reset();
        job->executionAttemptId.reset();
        job->nextAttemptAt.reset();
        job->lastError.reset();
        ledger::forgetServerSession(*job);
        jobs.put(txn, *job);
    });
    // From the write on, the start-up repair leaves the job to this run; no turn of the event loop comes between.
    m_running.insert(mediaJobId);
    // The destructor takes the job out of the set on every way out, exceptions included. It holds
    // a reference to the member set, so the service must still exist when this coroutine ends.
    const struct Running
    {
        QSet<QString> &running;
        QString mediaJobId;
        ~Running() { running.remove(mediaJobId); }
    } running { m_running, mediaJobId };
    if (m_releasedHook)
        m_releasedHook();

    // A handler may not contain co_await, so the exception is kept here and the clean-up that has
    // to wait runs after the try block.
    std::optional<E> copied;
    std::exception_ptr failure;
    QString failureText;
    try {
        QCoro::Task<E> copying = m_import.copyExternalIntoJob(*token, size, mediaJobId, sourcePath);
        copied = co_await std::move(copying);
    } catch (const std::exception &error) {
        failure = std::current_exception();
        failureText = QString::fromUtf8(error.what());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Marking comes first because it matches only a job still acquiring from this source, and
        // it moves that job to missing. The restore then gives back asset and path without
        // touching the state, so the job goes on asking for a file. It is called directly, since
        // settleReplacedAsset returns early for jobs in m_running.
        QCoro::Task<void> marking = m_import.markInterruptedImportForReselection(mediaJobId, failureText, sourcePath);
        co_await std::move(marking);
        if (releasedAsset)
            restoreReleasedAsset(mediaJobId, *releasedAsset, owner);
        std::rethrow_exception(failure);
    }
    if (releasedAsset)
        co_return adoptReplacementAsAsset(*copied, owner, *releasedAsset);
    // The old copy goes only after the new one is committed; a failed copy has thrown before this
    // point and leaves it on disk.
    if (previousCopy && *previousCopy != copied->localPath.value())
        m_folders.deleteOwnedLocalCopy(*previousCopy);
    co_return *copied;
}

QCoro::Task<void> MediaFileReplacement::settleInterruptedReplacements(std::optional<QString> ownerUserId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return;
    for (const E &job : database->collection<E>().query().findAll()) {
        const QString mediaJobId = job.mediaJobId.value();
        if (!job.replacedAssetId || !job.ownerUserId || job.ownerUserId->isEmpty()
            || (ownerUserId && job.ownerUserId != ownerUserId) || m_running.contains(mediaJobId)
            || m_import.inFlightImportJobIds().contains(mediaJobId))
            continue;
        const QString owner = *job.ownerUserId;
        // The try block sits inside the loop, so one job that fails is logged and the remaining
        // ones are still settled.
        try {
            if (job.localState.value() == MediaJobLocalState::acquiring && job.importSourcePath) {
                // No run copies this file any more. The job goes back to the file the user had rather than on to
                // a copy of the new one that nobody is waiting for: the user picks it again if still wanted.
                QCoro::Task<void> marking
                    = m_import.markInterruptedImportForReselection(mediaJobId, QString(), *job.importSourcePath);
                co_await std::move(marking);
            }
            settleReplacedAsset(mediaJobId, *job.replacedAssetId, owner);
        } catch (const std::exception &error) {
            log::write(
                QStringLiteral("[MediaUploadJobService] 파일 교체 정리 보류: ") + QString::fromUtf8(error.what()));
        }
    }
}

// Picks the ending from a fresh read of the row, because the caller's copy may date from before
// the marking. A deletion or another asset already in place lets the old one go, an available file
// is adopted, and a missing one brings the old asset back.
void MediaFileReplacement::settleReplacedAsset(
    const QString &mediaJobId, const QString &assetId, const QString &ownerUserId)
{
    const std::optional<E> job = ledger::readJob(LocalDatabase::instance().collection<E>(), mediaJobId);
    if (!job || job->replacedAssetId != assetId || job->ownerUserId != ownerUserId || m_running.contains(mediaJobId))
        return;
    const QString &state = job->localState.value();
    if (hasLocalDeletionIntent(*job) || job->assetId) {
        letReplacedAssetGo(mediaJobId, assetId, ownerUserId);
    } else if (state == MediaJobLocalState::available) {
        adoptReplacementAsAsset(*job, ownerUserId, assetId);
    } else if (state == MediaJobLocalState::missing) {
        restoreReleasedAsset(mediaJobId, assetId, ownerUserId);
    }
    // Still acquiring: the marking above did not take, and the next pass tries again.
}

// Lets no std::exception out, so replaceExternalFile can still rethrow the failure of the copy
// itself rather than one from this clean-up.
void MediaFileReplacement::restoreReleasedAsset(
    const QString &mediaJobId, const QString &assetId, const QString &ownerUserId)
{
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
    std::optional<QString> file;
    try {
        file = m_assets.fileForAsset(assetId, ownerUserId);
    } catch (const std::exception &error) {
        log::write(
            QStringLiteral("[MediaUploadJobService] 옛 원본 연결 복원 실패: ") + QString::fromUtf8(error.what()));
    }
    try {
        std::optional<QString> leftCopy;
        bool letGo = false;
        database.writeTxn([&](db::WriteTxn &txn) {
            std::optional<E> job = ledger::readJob(jobs, mediaJobId);
            if (!job || job->ownerUserId != ownerUserId || job->replacedAssetId != assetId)
                return;
            // Only noted here: letReplacedAssetGo opens a write transaction of its own and
            // therefore runs after this one has ended.
            if (job->assetId || hasLocalDeletionIntent(*job)) {
                letGo = true;
                return;
            }
            // An asset that can no longer be used has nothing to give back; the job keeps asking for a file.
            if (file) {
                // Pin, assetId and localPath change in one transaction, so the row never names an
                // asset that this job does not hold.
                m_assets.pinForJobInTxn(txn, assetId, mediaJobId, ownerUserId);
                if (job->localPath.value() != *file)
                    leftCopy = job->localPath.value();
                job->assetId = assetId;
                job->localPath = *file;
            }
            job->replacedAssetId.reset();
            jobs.put(txn, *job);
        });
        if (letGo)
            letReplacedAssetGo(mediaJobId, assetId, ownerUserId);
        // What a cut-short copy left under the new name is nobody's file now.
        if (leftCopy && liesIn(*leftCopy, m_folders.inboxDir()))
            m_folders.deleteOwnedLocalCopy(*leftCopy);
    } catch (const std::exception &error) {
        log::write(
            QStringLiteral("[MediaUploadJobService] 옛 원본 연결 복원 실패: ") + QString::fromUtf8(error.what()));
    }
}

void MediaFileReplacement::letReplacedAssetGo(
    const QString &mediaJobId, const QString &assetId, const QString &ownerUserId)
{
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
    // The answer tells whether the row still named this asset. Collection follows only then, and
    // only after the release has been committed.
    const bool released = database.writeTxn([&](db::WriteTxn &txn) {
        std::optional<E> job = ledger::readJob(jobs, mediaJobId);
        if (!job || job->ownerUserId != ownerUserId || job->replacedAssetId != assetId)
            return false;
        // A job back on that very asset still uses it.
        if (job->assetId != assetId)
            m_assets.releaseForJobInTxn(txn, assetId, mediaJobId, ownerUserId, true);
        job->replacedAssetId.reset();
        jobs.put(txn, *job);
        return true;
    });
    if (released)
        m_assets.collectRequested(ownerUserId);
}

// Reads the row again by its id and adopts only while it still names the copied file and is not
// being deleted. Otherwise the current row is handed back unchanged, or the caller's copy when the
// row is gone.
E MediaFileReplacement::adoptReplacementAsAsset(
    const E &copied, const QString &ownerUserId, const QString &releasedAssetId)
{
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
    const E adopted = database.writeTxn([&](db::WriteTxn &txn) -> E {
        std::optional<E> job = jobs.get(copied.id);
        if (!job)
            return copied;
        if (job->ownerUserId != ownerUserId || job->localPath.value() != copied.localPath.value()
            || hasLocalDeletionIntent(*job))
            return *job;
        if (!job->assetId) {
            // Registered in the job's own transaction: a crash before it commits leaves no asset nothing uses.
            const MediaAssetEntity asset = m_assets.importLegacyPathInTxn(txn, copied.localPath.value(), ownerUserId);
            m_assets.pinForJobInTxn(txn, asset.assetId.value(), job->mediaJobId.value(), ownerUserId);
            job->assetId = asset.assetId.value();
        }
        // If the registration answered with the released asset itself, a release here would undo
        // the pin just made for this job.
        if (job->assetId != releasedAssetId)
            m_assets.releaseForJobInTxn(txn, releasedAssetId, job->mediaJobId.value(), ownerUserId, true);
        if (job->replacedAssetId == releasedAssetId)
            job->replacedAssetId.reset();
        jobs.put(txn, *job);
        return *job;
    });
    m_assets.collectRequested(ownerUserId);
    return adopted;
}

const state::ServiceProvider<MediaFileReplacement> mediaFileReplacementProvider { QStringLiteral(
                                                                                      "mediaFileReplacement"),
    state::Lifetime::KeepAlive, requireInstalled<MediaFileReplacement>("the upload file replacement") };

} // namespace tavoni
