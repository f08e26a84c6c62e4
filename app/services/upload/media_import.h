#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/data/media_upload_job_states.h"
#include "app/services/upload/upload_records.h"
#include "platform/ids/random_source.h"
#include "platform/state/service.h"
#include "platform/time/clock.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tavoni {

class UploadAccountScope;
class UploadDiagnosticService;
class UploadFolders;

/// A file could not be read, written or moved while taking it in. `path` names the file when one is concerned; the
/// text carries the Korean message only, which the failure classes read.
class MediaImportFileError : public std::runtime_error
{
public:
    MediaImportFileError(const QString &message, const QString &path);
    const QString &message() const { return m_message; }
    const QString &path() const { return m_path; }

private:
    QString m_message;
    QString m_path;
};

/// The file's length; a missing or empty file fails with MediaImportFileError.
std::int64_t verifiedFileSize(const QString &path);

/// The name beginnings of a job's part files: its media job id and the name of its local file, each with a dot.
QStringList partPrefixesFor(const MediaUploadJobEntity &job);
/// True for a part file (".part") whose name begins with one of `prefixes`.
bool isPartFileOf(const QString &fileName, const QStringList &prefixes);

/// Takes a file the user picked or another app shared into the upload queue: a job is stored first, the file is
/// copied into the inbox through a part file, checked, and only then made uploadable. The copy stops as soon as the
/// upload account changes, and a failed import leaves its job asking the user to pick the file again. UI thread
/// only; one object per run (its part-file counter and its set of running copies are the process's).
class MediaImport
{
public:
    /// How many bytes one block of the copy holds; each block ends with a flush and a turn of the event loop.
    static constexpr qint64 blockBytes = 64 * 1024;
    /// Tests: told after each copied block's turn of the event loop, with the bytes copied so far.
    using BlockHook = std::function<void(std::int64_t copied)>;
    /// The points of an import after which a crash leaves a different picture on disk and in the ledger.
    enum class Step {
        /// The acquiring job is stored; nothing is written to the inbox yet.
        jobStored,
        /// The part file exists, still empty.
        partOpened,
        /// One more block is written to the part file and flushed.
        blockWritten,
        /// The whole copy is on the disk and the part file closed.
        partSynced,
        /// The source was moved onto the part file: the part is now the only copy.
        sourceMoved,
        /// The part file has its final name, the job still acquires it.
        renamedToTarget,
        /// The job is stored as available with its file.
        committed,
    };
    /// Tests: told at each step as it is passed (a crash test ends the process there); production sets none.
    using StepHook = std::function<void(Step step)>;

    MediaImport(time::Clock &clock, ids::RandomSource &random, UploadAccountScope &scope, UploadFolders &folders,
        UploadDiagnosticService &diagnostics);

    /// Stores an "acquiring" job for the file, copies it into the inbox and answers the job made "available".
    /// An unusable source throws UnusableMediaFileException before anything is stored; every later failure marks
    /// the job for reselection before the error reaches the caller.
    QCoro::Task<MediaUploadJobEntity> importExternalFile(std::optional<QString> folderId, QString originalFilename,
        QString ownerUserId, MediaJobSourceKind sourceKind, QString sourcePath, std::optional<QString> title,
        std::optional<std::int64_t> pageCount = std::nullopt);

    /// Copies (or, with `consumeSource`, first tries to move) the source into the job's inbox path and commits it;
    /// answers the committed job. A moved source is never lost: when a later step fails, the file goes back to the
    /// source path, or stays as the job's part file for the recovery of interrupted imports when that fails too.
    QCoro::Task<MediaUploadJobEntity> copyExternalIntoJob(UploadAccountScopeToken token, std::int64_t expectedSize,
        QString mediaJobId, QString sourcePath, bool consumeSource = false);

    /// Makes the acquiring job of this owner and source "available" with the copy's size; false when it moved on.
    bool commitAcquiredFileIfCurrent(
        std::int64_t size, const QString &mediaJobId, const QString &ownerUserId, const QString &sourcePath);

    /// Turns an import that failed (or cannot be resumed) into a job asking for the file again, and records the
    /// failure's class. Nothing happens while the database is closed or when the job is no longer that import.
    QCoro::Task<void> markInterruptedImportForReselection(QString mediaJobId, QString failureText, QString sourcePath);

    /// The class of an import failure's text: source_missing, file_invalid, size_mismatch, io_error or unknown.
    static QString classifyImportFailureMessage(const std::optional<QString> &text);
    /// The short Korean sentence for the failure's class.
    static QString summarizeImportFailureForUser(const std::optional<QString> &text);

    /// The inbox name of a copy: the job id with the extension of the original name, else of the source path,
    /// else ".bin".
    static QString inboxFileName(const QString &mediaJobId, const QString &originalFilename, const QString &sourcePath);

    /// The jobs whose copy runs in this process now; the resumption of interrupted imports skips them.
    const QSet<QString> &inFlightImportJobIds() const { return m_inFlight; }
    /// Forgets a job whose import was given up elsewhere (a shared file that never arrived).
    void forgetInFlightImport(const QString &mediaJobId) { m_inFlight.remove(mediaJobId); }

    void setBlockHook(BlockHook hook) { m_blockHook = std::move(hook); }
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }

private:
    QCoro::Task<MediaUploadJobEntity> copyExternalIntoJobAndCommit(UploadAccountScopeToken token,
        std::int64_t expectedSize, QString mediaJobId, QString sourcePath, bool consumeSource);
    QCoro::Task<void> copyBlocks(const UploadAccountScopeToken &token, const QString &sourcePath, const QString &part);
    bool isStillImporting(const QString &mediaJobId, const QString &ownerUserId, const QString &sourcePath) const;
    void requireCurrent(const UploadAccountScopeToken &token) const;
    void step(Step passed) const;

    time::Clock &m_clock;
    ids::RandomSource &m_random;
    UploadAccountScope &m_scope;
    UploadFolders &m_folders;
    UploadDiagnosticService &m_diagnostics;
    QSet<QString> m_inFlight;
    BlockHook m_blockHook;
    StepHook m_stepHook;
};

/// The run's media import; the composition root installs it.
extern const state::ServiceProvider<MediaImport> mediaImportProvider;

} // namespace tavoni
