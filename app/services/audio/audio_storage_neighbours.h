#pragma once

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavoni {

// What the local audio store asks of the subsystems beside it. They sit in folders that already use the audio
// store, so it reaches them through these seams; the composition root hands adapters over the real ones.

/// The source media the upload side owns and the files its jobs still need. Every call is synchronous, so a
/// clean-up can read what is protected and delete in one stretch, before anything can become protected meanwhile.
class AudioOriginals
{
public:
    virtual ~AudioOriginals() = default;
    /// The account that is active for uploads, or none.
    virtual std::optional<QString> activeOwner() = 0;
    /// The id of the owned asset whose file is at `path`, none for a file the upload side does not own. Fails when
    /// the path lies in the owned folder without a record, when no owner is given, or when the asset is not usable.
    virtual std::optional<QString> assetAt(const QString &path, const std::optional<QString> &owner) = 0;
    /// Ties the lecture to the asset holding its audio.
    virtual void linkLecture(const QString &assetId, const QString &owner, const QString &taskId) = 0;
    /// The existing file of the asset linked to the lecture, or none.
    virtual std::optional<QString> resolveLecture(const QString &owner, const QString &taskId) = 0;
    /// Deletes the lecture's original when only this lecture uses it; the bytes freed.
    virtual std::int64_t evictLecture(const QString &owner, const QString &taskId) = 0;
    /// Unties the lecture from its asset, which goes once nothing else uses it.
    virtual void unlinkLecture(const QString &owner, const QString &taskId) = 0;
    /// Sign-out: asks for every asset of the owner to go.
    virtual void clearAccount(const QString &owner) = 0;
    /// Finishes the asset deletions an earlier run left unfinished.
    virtual void retryPendingDeletions() = 0;
    /// The files of every asset, of every owner and state.
    virtual QSet<QString> assetPaths() = 0;
    /// The files of every upload job that still needs its file or is being cleaned up.
    virtual QSet<QString> activeUploadPaths() = 0;
};

/// The journalled deletion of a signed-out account's files, one run at a time across the process.
class AccountFileJournal
{
public:
    /// Asked while a clean-up runs, so a file that became protected since it began is spared.
    using ProtectedPaths = std::function<QCoro::Task<QSet<QString>>()>;

    virtual ~AccountFileJournal() = default;
    /// Journals and deletes the files under `topFolders` of `folder`, sparing the result folders named in
    /// `keptResultNames` and the protected paths; fails with the run's failure, the journal keeps what is left.
    virtual QCoro::Task<void> clear(QString folder, std::optional<QString> ownerUserId, QSet<QString> keptResultNames,
        ProtectedPaths protectedPaths, QStringList topFolders)
        = 0;
    /// Deletes what the journal of `folder` still lists.
    virtual QCoro::Task<void> retry(QString folder, ProtectedPaths protectedPaths) = 0;
};

} // namespace tavoni
