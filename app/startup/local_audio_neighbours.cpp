/*
 * Adapts the upload side and the account file clean-up to the two interfaces the local audio store
 * calls. The adapters hold references and no account or result of their own. The owner comes from
 * the active upload scope; calls that concern one account take it as an argument and do not ask
 * the scope again. Path sets come straight from the asset store or the ledger, and the journal
 * hands back the clean-up's own tasks.
 */
#include "app/startup/local_audio_neighbours.h"

#include "app/services/library/account_file_cleanup.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_ledger_queries.h"

namespace tavoni {

UploadAudioOriginals::UploadAudioOriginals(
    AudioAssetStore &assets, UploadAccountScope &scope, UploadLedgerQueries &ledger)
    : m_assets(assets)
    , m_scope(scope)
    , m_ledger(ledger)
{
}

std::optional<QString> UploadAudioOriginals::activeOwner()
{
    // Captured anew at each call, so the answer follows the scope; without an active token the
    // owner is nullopt, not an empty string.
    const std::optional<UploadAccountScopeToken> token = m_scope.captureActive();
    if (!token)
        return std::nullopt;
    return token->ownerUserId;
}

std::optional<QString> UploadAudioOriginals::assetAt(const QString &path, const std::optional<QString> &owner)
{
    // The owner may be nullopt and goes on as it is; a path without an asset gives nullopt.
    const std::optional<MediaAssetEntity> asset = m_assets.assetForUseAtPath(path, owner);
    if (!asset)
        return std::nullopt;
    return asset->assetId;
}

void UploadAudioOriginals::linkLecture(const QString &assetId, const QString &owner, const QString &taskId)
{
    m_assets.linkLecture(assetId, owner, taskId);
}

std::optional<QString> UploadAudioOriginals::resolveLecture(const QString &owner, const QString &taskId)
{
    return m_assets.resolveLecture(owner, taskId);
}

std::int64_t UploadAudioOriginals::evictLecture(const QString &owner, const QString &taskId)
{
    return m_assets.evictLecture(owner, taskId);
}

void UploadAudioOriginals::unlinkLecture(const QString &owner, const QString &taskId)
{
    m_assets.unlinkLecture(owner, taskId);
}

void UploadAudioOriginals::clearAccount(const QString &owner)
{
    m_assets.clearAccount(owner);
}

void UploadAudioOriginals::retryPendingDeletions()
{
    m_assets.retryPendingDeletions();
}

QSet<QString> UploadAudioOriginals::assetPaths()
{
    return m_assets.protectedPaths();
}

QSet<QString> UploadAudioOriginals::activeUploadPaths()
{
    return m_ledger.activeLocalPaths();
}

CleanupAccountFileJournal::CleanupAccountFileJournal(AccountFileCleanup &cleanup)
    : m_cleanup(cleanup)
{
}

QCoro::Task<void> CleanupAccountFileJournal::clear(QString folder, std::optional<QString> ownerUserId,
    QSet<QString> keptResultNames, ProtectedPaths protectedPaths, QStringList topFolders)
{
    // Not a coroutine: the arguments are moved straight into the clean-up's call, and the caller
    // awaits that call's own task.
    return m_cleanup.clear(std::move(folder), std::move(ownerUserId), std::move(keptResultNames),
        std::move(protectedPaths), std::move(topFolders));
}

QCoro::Task<void> CleanupAccountFileJournal::retry(QString folder, ProtectedPaths protectedPaths)
{
    return m_cleanup.retry(std::move(folder), std::move(protectedPaths));
}

} // namespace tavoni
