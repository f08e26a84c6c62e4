#pragma once

#include "app/services/audio/audio_storage_neighbours.h"

namespace tavoni {

class AccountFileCleanup;
class AudioAssetStore;
class UploadAccountScope;
class UploadLedgerQueries;

/// The upload side as the local audio store sees it: the asset store under the account active for uploads, and
/// the ledger's files of active jobs. All must outlive it.
class UploadAudioOriginals final : public AudioOriginals
{
public:
    UploadAudioOriginals(AudioAssetStore &assets, UploadAccountScope &scope, UploadLedgerQueries &ledger);

    std::optional<QString> activeOwner() override;
    std::optional<QString> assetAt(const QString &path, const std::optional<QString> &owner) override;
    void linkLecture(const QString &assetId, const QString &owner, const QString &taskId) override;
    std::optional<QString> resolveLecture(const QString &owner, const QString &taskId) override;
    std::int64_t evictLecture(const QString &owner, const QString &taskId) override;
    void unlinkLecture(const QString &owner, const QString &taskId) override;
    void clearAccount(const QString &owner) override;
    void retryPendingDeletions() override;
    QSet<QString> assetPaths() override;
    QSet<QString> activeUploadPaths() override;

private:
    AudioAssetStore &m_assets;
    UploadAccountScope &m_scope;
    UploadLedgerQueries &m_ledger;
};

/// The process's one account file clean-up, serving the audio store's journal.
class CleanupAccountFileJournal final : public AccountFileJournal
{
public:
    explicit CleanupAccountFileJournal(AccountFileCleanup &cleanup);

    QCoro::Task<void> clear(QString folder, std::optional<QString> ownerUserId, QSet<QString> keptResultNames,
        ProtectedPaths protectedPaths, QStringList topFolders) override;
    QCoro::Task<void> retry(QString folder, ProtectedPaths protectedPaths) override;

private:
    AccountFileCleanup &m_cleanup;
};

} // namespace tavoni
