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

QCoro::Task<E> MediaFileReplacement::replaceExternalFile(QString mediaJobId, QString originalFilename,
    QString sourcePath, QString title, std::optional<std::int64_t> pageCount)
{
    if (sourcePath.isEmpty())
        throw UploadLedgerStateError(QStringLiteral("교체할 파일 경로가 없어요."));
    const std::int64_t size = requireUsableMediaFile(sourcePath);
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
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
    const QString copyPath = m_folders.inboxDir() + u'/' + copyName;

    QCoro::Task<void> turn = async::delay(async::Micros(0));
    co_await std::move(turn);
    std::optional<QString> previousCopy;
    std::optional<QString> releasedAsset;
    database.writeTxn([&](db::WriteTxn &txn) {
        std::optional<E> job = ledger::readJob(jobs, mediaJobId);
        if (!job || job->ownerUserId != owner)
            throw UploadLedgerStateError(QStringLiteral("파일 교체 대상이 바뀌었어요."));
        if (!m_scope.isCurrent(*token) || !isUnchangedSinceReplaceRead(*job, *before)
            || !isFileReplaceable(*job, m_clock.now()))
            throw UploadLedgerStateError(kChangedMeanwhile);
        if (!job->assetId) {
            if (liesIn(job->localPath.value(), m_folders.inboxDir()))
                previousCopy = job->localPath.value();
        } else {
            m_assets.releaseForJobInTxn(txn, *job->assetId, mediaJobId, owner);
            releasedAsset = job->assetId;
            job->assetId.reset();
        }
        job->localState = QString(MediaJobLocalState::acquiring);
        job->uploadState = storedText(MediaJobUploadState::Preparing);
        job->actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
        job->localPath = copyPath;
        job->importSourcePath = sourcePath;
        job->originalFilename = originalFilename;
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
        QCoro::Task<void> marking = m_import.markInterruptedImportForReselection(mediaJobId, failureText, sourcePath);
        co_await std::move(marking);
        if (releasedAsset)
            restoreReleasedAsset(mediaJobId, *releasedAsset, owner);
        std::rethrow_exception(failure);
    }
    if (releasedAsset)
        co_return adoptReplacementAsAsset(*copied, owner, *releasedAsset);
    if (previousCopy && *previousCopy != copied->localPath.value())
        m_folders.deleteOwnedLocalCopy(*previousCopy);
    co_return *copied;
}

void MediaFileReplacement::restoreReleasedAsset(
    const QString &mediaJobId, const QString &assetId, const QString &ownerUserId)
{
    try {
        const QString file = m_assets.fileForAsset(assetId, ownerUserId);
        db::Database &database = LocalDatabase::instance();
        const db::Collection<E> jobs = database.collection<E>();
        database.writeTxn([&](db::WriteTxn &txn) {
            std::optional<E> job = ledger::readJob(jobs, mediaJobId);
            if (!job || job->ownerUserId != ownerUserId || job->assetId || hasLocalDeletionIntent(*job))
                return;
            m_assets.pinForJobInTxn(txn, assetId, mediaJobId, ownerUserId);
            job->assetId = assetId;
            job->localPath = file;
            jobs.put(txn, *job);
        });
    } catch (const std::exception &error) {
        log::write(
            QStringLiteral("[MediaUploadJobService] 옛 원본 연결 복원 실패: ") + QString::fromUtf8(error.what()));
    }
}

E MediaFileReplacement::adoptReplacementAsAsset(
    const E &copied, const QString &ownerUserId, const QString &releasedAssetId)
{
    const MediaAssetEntity asset = m_assets.importLegacyPath(copied.localPath.value(), ownerUserId);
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
            m_assets.pinForJobInTxn(txn, asset.assetId.value(), job->mediaJobId.value(), ownerUserId);
            job->assetId = asset.assetId.value();
            jobs.put(txn, *job);
        }
        if (job->assetId != releasedAssetId)
            m_assets.releaseForJobInTxn(txn, releasedAssetId, job->mediaJobId.value(), ownerUserId, true);
        return *job;
    });
    m_assets.collectRequested(ownerUserId);
    return adopted;
}

const state::ServiceProvider<MediaFileReplacement> mediaFileReplacementProvider { QStringLiteral(
                                                                                      "mediaFileReplacement"),
    state::Lifetime::KeepAlive, requireInstalled<MediaFileReplacement>("the upload file replacement") };

} // namespace tavoni
