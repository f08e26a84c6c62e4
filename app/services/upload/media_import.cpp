/*
 * Brings a file the user picked into the inbox as the local file of an upload job. The job row is
 * stored first as acquiring; the bytes then go to a part file, which is checked for size, renamed
 * to the row's localPath and only then committed as available. Because the copy gives way to other
 * work between blocks, account and row are checked again before the rename and at the commit. A
 * failed import turns the job into one that asks for a file again, with the failure text reduced
 * to a few kinds for the user and the diagnostics.
 */
#include "app/services/upload/media_import.h"

#include "app/data/local_database.h"
#include "app/services/installed_service.h"
#include "app/services/upload/media_file_check.h"
#include "app/services/upload/media_upload_ids.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_error.h"
#include "platform/async/delay.h"
#include "platform/paths/private_files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>

#include <unistd.h>

namespace tavoni {

using E = MediaUploadJobEntity;

namespace {

const QString kAccountChanged = QStringLiteral("계정이 바뀌어 파일 복사를 멈춰습니다.");

/// Two copies of one run never share a part file, even for the same target.
std::int64_t g_partCounter = 0;

// Takes the file name first, so dots in folders do not count: "/a.b/talk" gives nothing and
// "talk.final.m4a" gives ".m4a". A name that starts with its only dot, like ".m4a", is all
// extension.
QString extensionOf(const QString &name)
{
    const QString base = QFileInfo(name).fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : base.mid(dot);
}

// The word "errno" in the text matters: classifyImportFailureMessage turns it into "io_error",
// unless the system's own message holds an earlier fragment such as "permission denied".
QString ioFailure(const QString &what, const QFile &file)
{
    return what + QStringLiteral(": ") + file.errorString() + QStringLiteral(" (errno ") + QString::number(errno)
        + QLatin1Char(')');
}

} // namespace

// Both messages are matched by classifyImportFailureMessage: the missing file becomes
// "source_missing" and the empty one "file_invalid". Rewording them can change what the user is
// told.
std::int64_t verifiedFileSize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw MediaImportFileError(QStringLiteral("파일을 찾을 수 없습니다."), path);
    if (info.size() == 0)
        throw MediaImportFileError(QStringLiteral("파일이 비어 있습니다."), path);
    return info.size();
}

// Job "j1" with the local file "j1-r1700.m4a" gives "j1." and "j1-r1700.m4a.". The closing dot
// keeps "j1" from claiming the part files of "j12", and an empty file name is left out because it
// would add the bare prefix ".".
QStringList partPrefixesFor(const MediaUploadJobEntity &job)
{
    QStringList prefixes { job.mediaJobId.value() + QLatin1Char('.') };
    const QString base = QFileInfo(job.localPath.value()).fileName();
    if (!base.isEmpty())
        prefixes.append(base + QLatin1Char('.'));
    return prefixes;
}

// With the prefix "j1." this accepts "j1.m4a.3.part" but not the finished "j1.m4a". An empty
// prefix list matches nothing.
bool isPartFileOf(const QString &fileName, const QStringList &prefixes)
{
    if (!fileName.endsWith(QStringLiteral(".part")))
        return false;
    for (const QString &prefix : prefixes) {
        if (fileName.startsWith(prefix))
            return true;
    }
    return false;
}

namespace {

/// Moves the source onto the part file; false when the file system refuses (another volume, say). Never Qt's
/// rename: across volumes it falls back to a copy of its own, neither checked block by block nor synced, and the
/// import would then take that copy for the moved original.
bool tryRenameSource(const QString &source, const QString &part)
{
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(part).constData()) == 0;
}

bool syncToDisk(QFile &file)
{
    // The flush hands Qt's buffered bytes to the system and fsync pushes them to the disk. With
    // fsync alone, bytes still in the QFile buffer would be missed.
    return file.flush() && ::fsync(file.handle()) == 0;
}

} // namespace

// what() holds the message as UTF-8, which the catch blocks decode again, so the Korean fragments
// can still be found in it.
MediaImportFileError::MediaImportFileError(const QString &message, const QString &path)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_path(path)
{
}

MediaImport::MediaImport(time::Clock &clock, ids::RandomSource &random, UploadAccountScope &scope,
    UploadFolders &folders, UploadDiagnosticService &diagnostics)
    : m_clock(clock)
    , m_random(random)
    , m_scope(scope)
    , m_folders(folders)
    , m_diagnostics(diagnostics)
{
}

// The name the user saw wins over the path it was read from: "talk.m4a" picked from "/tmp/x.mp3"
// for job "j1" becomes "j1.m4a". With no extension on either side it is "j1.bin".
QString MediaImport::inboxFileName(
    const QString &mediaJobId, const QString &originalFilename, const QString &sourcePath)
{
    QString extension = extensionOf(originalFilename);
    if (extension.isEmpty())
        extension = extensionOf(sourcePath);
    if (extension.isEmpty())
        extension = QStringLiteral(".bin");
    return mediaJobId + extension;
}

void MediaImport::requireCurrent(const UploadAccountScopeToken &token) const
{
    if (!m_scope.isCurrent(token))
        throw MediaImportFileError(kAccountChanged, QString());
}

void MediaImport::step(Step passed) const
{
    if (m_stepHook)
        m_stepHook(passed);
}

// File and account are checked before anything is stored, so a refusal leaves no row behind. Once
// the row exists, a std::exception from the copy first marks the job for a new choice of file and
// is then rethrown to the caller.
QCoro::Task<E> MediaImport::importExternalFile(std::optional<QString> folderId, QString originalFilename,
    QString ownerUserId, MediaJobSourceKind sourceKind, QString sourcePath, std::optional<QString> title,
    std::optional<std::int64_t> pageCount)
{
    const std::int64_t size = requireUsableMediaFile(sourcePath);
    const std::optional<UploadAccountScopeToken> token = m_scope.capture(ownerUserId);
    if (!token)
        throw MediaImportFileError(QStringLiteral("로그인 계정이 바뀌어 파일 준비를 멈춰습니다."), QString());
    const time::Instant now = m_clock.now();
    E job;
    job.mediaJobId = newMediaJobId(now, m_random);
    job.ownerUserId = ownerUserId;
    job.sourceKind = storedText(sourceKind);
    job.localState = QString(MediaJobLocalState::acquiring);
    job.uploadState = storedText(MediaJobUploadState::Waiting);
    job.serverState = storedText(MediaJobServerState::None);
    job.originalDurability = QString(MediaJobDurability::devicePersistent);
    job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
    job.deletionState = QString(MediaJobDeletionState::none);
    job.localPath
        = m_folders.inboxDir() + QLatin1Char('/') + inboxFileName(job.mediaJobId.value(), originalFilename, sourcePath);
    job.importSourcePath = sourcePath;
    job.originalFilename = originalFilename;
    job.title = title;
    job.pendingFolderId = folderId;
    job.pageCount = pageCount;
    job.createdAt = now;
    job.fileSizeBytes = size;
    db::Database &database = LocalDatabase::instance();
    // Stored before the first byte is copied. If the process ends during the copy, the acquiring
    // state and importSourcePath stay in the row and tell that an import was under way.
    database.writeTxn([&](db::WriteTxn &txn) { database.collection<E>().put(txn, job); });
    step(Step::jobStored);

    std::exception_ptr failure;
    QString failureText;
    try {
        const E committed = co_await copyExternalIntoJob(*token, size, job.mediaJobId.value(), sourcePath);
        co_return committed;
    } catch (const std::exception &error) {
        failure = std::current_exception();
        failureText = QString::fromUtf8(error.what());
    }
    const QString mediaJobId = job.mediaJobId.value();
    QCoro::Task<void> marking = markInterruptedImportForReselection(mediaJobId, failureText, sourcePath);
    co_await std::move(marking);
    std::rethrow_exception(failure);
}

// Keeps the job in m_inFlight from start to end, success or failure, so that
// settleInterruptedReplacements leaves it alone. The failure is rethrown outside the handler,
// after the entry has been removed.
QCoro::Task<E> MediaImport::copyExternalIntoJob(UploadAccountScopeToken token, std::int64_t expectedSize,
    QString mediaJobId, QString sourcePath, bool consumeSource)
{
    m_inFlight.insert(mediaJobId);
    std::exception_ptr failure;
    try {
        QCoro::Task<E> copying
            = copyExternalIntoJobAndCommit(token, expectedSize, mediaJobId, sourcePath, consumeSource);
        const E committed = co_await std::move(copying);
        m_inFlight.remove(mediaJobId);
        co_return committed;
    } catch (...) {
        failure = std::current_exception();
    }
    m_inFlight.remove(mediaJobId);
    std::rethrow_exception(failure);
}

// The answer holds only for this moment. commitAcquiredFileIfCurrent tests the same conditions
// again in the transaction that writes; this earlier look spares a cancelled job the replacement
// of its target.
bool MediaImport::isStillImporting(
    const QString &mediaJobId, const QString &ownerUserId, const QString &sourcePath) const
{
    db::Database &database = LocalDatabase::instance();
    return database.writeTxn([&](db::WriteTxn &) {
        const std::optional<E> job = ledger::readJob(database.collection<E>(), mediaJobId);
        return job && job->ownerUserId == ownerUserId && job->localState.value() == MediaJobLocalState::acquiring
            && job->importSourcePath == sourcePath && job->deletionState.value() == MediaJobDeletionState::none;
    });
}

// The parameters are references, so they must outlive every suspension in here. The caller awaits
// this coroutine to its end while its own frame holds them.
QCoro::Task<void> MediaImport::copyBlocks(
    const UploadAccountScopeToken &token, const QString &sourcePath, const QString &part)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        throw MediaImportFileError(QStringLiteral("선택한 원본 파일에 접근할 수 없습니다."), sourcePath);
    QString error;
    std::unique_ptr<QFile> writer = paths::createPrivateFile(part, &error);
    if (!writer)
        throw MediaImportFileError(
            QStringLiteral("파일을 만들지 못했습니다: ") + error + QStringLiteral(" (errno)"), part);
    step(Step::partOpened);
    std::int64_t copied = 0;
    while (true) {
        // Runs before each read, so an account change during the delay below stops the copy before
        // another block is taken.
        requireCurrent(token);
        const QByteArray block = source.read(blockBytes);
        // An empty block means either the end of the file or a failed read; only error() tells
        // them apart. Without that check a read failure would pass for a shorter file.
        if (block.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                throw MediaImportFileError(ioFailure(QStringLiteral("원본을 읽지 못했습니다"), source), sourcePath);
            break;
        }
        // Flushing each block makes a write error, such as a full disk, show up at the block that
        // caused it.
        if (writer->write(block) != block.size() || !writer->flush())
            throw MediaImportFileError(ioFailure(QStringLiteral("파일을 쓰지 못했습니다"), *writer), part);
        copied += block.size();
        step(Step::blockWritten);
        // Other work of the UI thread runs between blocks, so a large file never freezes the app.
        co_await async::delay(async::Micros(0));
        if (m_blockHook)
            m_blockHook(copied);
    }
    // A crash right after the rename must find the whole file, not a name for bytes still in the cache.
    if (!syncToDisk(*writer))
        throw MediaImportFileError(ioFailure(QStringLiteral("파일을 쓰지 못했습니다"), *writer), part);
    writer->close();
    step(Step::partSynced);
}

// Runs part file, size check, rename and commit in that order, so the target name appears only for
// a file of the expected length. On failure the flags moved and renamedToTarget tell where the
// bytes are now and whether they are the only copy.
QCoro::Task<E> MediaImport::copyExternalIntoJobAndCommit(UploadAccountScopeToken token, std::int64_t expectedSize,
    QString mediaJobId, QString sourcePath, bool consumeSource)
{
    requireCurrent(token);
    db::Database &database = LocalDatabase::instance();
    const std::optional<E> job = ledger::readJob(database.collection<E>(), mediaJobId);
    if (!job || job->ownerUserId != token.ownerUserId || job->localState.value() != MediaJobLocalState::acquiring)
        throw UploadLedgerStateError(QStringLiteral("파일 복사 작업이 이미 종료됐어요."));
    const QString target = job->localPath.value();
    // For the third copy of a run the name is "j1.m4a.3.part". It lies beside the target, so the
    // later rename stays within one folder.
    const QString part = target + QLatin1Char('.') + QString::number(++g_partCounter) + QStringLiteral(".part");
    if (!QFileInfo::exists(sourcePath))
        throw MediaImportFileError(QStringLiteral("선택한 원본 파일에 접근할 수 없습니다."), sourcePath);
    // The counter starts again at zero with each process, so a part file left by an earlier run
    // can carry this very name.
    m_folders.deleteFileBestEffort(part);

    bool moved = false;
    bool renamedToTarget = false;
    std::exception_ptr failure;
    try {
        moved = consumeSource && tryRenameSource(sourcePath, part);
        if (moved) {
            step(Step::sourceMoved);
        } else {
            QCoro::Task<void> copying = copyBlocks(token, sourcePath, part);
            co_await std::move(copying);
        }
        // The expected size was measured before the copy, so a source that grew or shrank
        // meanwhile is refused: 1000 bytes expected and 900 written throws, and the message is
        // classified as "size_mismatch".
        if (verifiedFileSize(part) != expectedSize)
            throw MediaImportFileError(QStringLiteral("복사된 파일 크기가 원본과 다릅니다."), part);
        requireCurrent(token);
        if (!isStillImporting(mediaJobId, token.ownerUserId, sourcePath) || !m_scope.isCurrent(token))
            throw UploadLedgerStateError(QStringLiteral("파일 복사 중 작업이 취소됐어요."));
        // QFile::rename refuses to replace an existing file, so an old target has to go first.
        // That happens only after the checks above.
        m_folders.deleteFileBestEffort(target);
        if (!QFile::rename(part, target))
            throw MediaImportFileError(QStringLiteral("복사한 파일을 옮기지 못했습니다. (errno)"), target);
        renamedToTarget = true;
        step(Step::renamedToTarget);
        const std::int64_t size = verifiedFileSize(target);
        const bool committed = commitAcquiredFileIfCurrent(size, mediaJobId, token.ownerUserId, sourcePath);
        if (committed)
            step(Step::committed);
        if (committed && m_scope.isCurrent(token)) {
            // A source to be consumed that could only be copied is deleted here, after the commit.
            // Until then it is what a new attempt would start from.
            if (consumeSource && !moved)
                m_folders.deleteFileBestEffort(sourcePath);
            co_return *ledger::readJob(database.collection<E>(), mediaJobId);
        }
        // With both flags false the clean-up below picks the part path, which the rename has
        // already emptied, and so leaves the target in place.
        if (committed) {
            // The job already names the copy as its file: it stays for its owner's next session.
            renamedToTarget = false;
            moved = false;
        }
        throw UploadLedgerStateError(QStringLiteral("파일 복사 완료 직전 작업이 취소됐어요."));
    } catch (...) {
        failure = std::current_exception();
    }
    const QString written = renamedToTarget ? target : part;
    if (moved) {
        // After a move the written file is the only copy: it goes back where it came from, or, when that fails,
        // stays as the job's part file, where the recovery of interrupted imports looks for it.
        if (!QFile::rename(written, sourcePath) && renamedToTarget)
            QFile::rename(written, part);
    } else {
        // The source was only read here, so dropping what was written loses nothing.
        m_folders.deleteFileBestEffort(written);
    }
    std::rethrow_exception(failure);
}

// Test and write share one transaction, so a cancellation, a deletion or a newer source is either
// seen here or comes after the job is available. False means that nothing was written.
bool MediaImport::commitAcquiredFileIfCurrent(
    std::int64_t size, const QString &mediaJobId, const QString &ownerUserId, const QString &sourcePath)
{
    db::Database &database = LocalDatabase::instance();
    return database.writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database.collection<E>();
        std::optional<E> job = ledger::readJob(jobs, mediaJobId);
        if (!job || job->ownerUserId != ownerUserId || job->localState.value() != MediaJobLocalState::acquiring
            || job->importSourcePath != sourcePath || job->deletionState.value() != MediaJobDeletionState::none)
            return false;
        job->localState = QString(MediaJobLocalState::available);
        job->uploadState = storedText(MediaJobUploadState::Waiting);
        job->actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
        // This also closes the import for late callers: markInterruptedImportForReselection looks
        // for the source path and no longer finds it.
        job->importSourcePath.reset();
        job->fileSizeBytes = size;
        job->nextAttemptAt.reset();
        job->lastError.reset();
        jobs.put(txn, *job);
        return true;
    });
}

// Changes only a job that is still acquiring from this very source and is not being deleted. A
// late call for an import that was committed or replaced does nothing and records no event.
QCoro::Task<void> MediaImport::markInterruptedImportForReselection(
    QString mediaJobId, QString failureText, QString sourcePath)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return;
    const std::optional<E> marked = database->writeTxn([&](db::WriteTxn &txn) -> std::optional<E> {
        const db::Collection<E> jobs = database->collection<E>();
        std::optional<E> job = ledger::readJob(jobs, mediaJobId);
        if (!job || job->localState.value() != MediaJobLocalState::acquiring || job->importSourcePath != sourcePath
            || hasLocalDeletionIntent(*job))
            return std::nullopt;
        job->localState = QString(MediaJobLocalState::missing);
        job->uploadState = storedText(MediaJobUploadState::ActionRequired);
        job->originalDurability = QString(MediaJobDurability::reselectRequired);
        job->actionRequiredReason = storedText(MediaJobActionRequiredReason::ReselectRequired);
        job->importSourcePath.reset();
        job->executionAttemptId.reset();
        ledger::clearLease(*job);
        // The user sees the request to choose again plus a summary, never the raw text. A failure
        // holding only "errno 28" adds the sentence about device storage; an empty text adds
        // nothing.
        job->lastError = failureText.isEmpty() ? QStringLiteral("선택했던 파일을 다시 선택해 주세요.")
                                               : QStringLiteral("선택했던 파일을 다시 선택해 주세요. (")
                + summarizeImportFailureForUser(failureText) + QLatin1Char(')');
        jobs.put(txn, *job);
        return job;
    });
    if (!marked)
        co_return;
    UploadDiagnosticEvent event;
    event.eventName = QStringLiteral("import_copy_failed");
    event.sourceKind = marked->sourceKind.value();
    event.result = classifyImportFailureMessage(failureText);
    event.mediaJobId = mediaJobId;
    QCoro::Task<void> recording = m_diagnostics.record(std::move(event));
    co_await std::move(recording);
}

// The first fragment found decides, so the order of the table counts: "No such file or directory
// (errno 2)" is "source_missing", because "errno" comes later. The text is lowered before the
// search, so Latin fragments must be written in lower case.
QString MediaImport::classifyImportFailureMessage(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return QStringLiteral("unknown");
    static const std::pair<const char *, const char *> fragments[] = {
        { "접근할 수 없", "source_missing" },
        { "찾을 수 없", "source_missing" },
        { "찾지 못했", "source_missing" },
        { "no such file", "source_missing" },
        { "not found", "source_missing" },
        { "permission denied", "source_missing" },
        { "비어 있", "file_invalid" },
        { "손상", "file_invalid" },
        { "크기", "size_mismatch" },
        { "size", "size_mismatch" },
        { "filesystemexception", "io_error" },
        { "ioexception", "io_error" },
        { "errno", "io_error" },
        { "os error", "io_error" },
    };
    const QString lowered = text->toLower();
    for (const auto &[fragment, kind] : fragments) {
        if (lowered.contains(QString::fromUtf8(fragment)))
            return QString::fromLatin1(kind);
    }
    return QStringLiteral("unknown");
}

// Chooses the sentence by the same kind the diagnostics record. A kind added to the table without
// a branch here falls through to the last, general sentence.
QString MediaImport::summarizeImportFailureForUser(const std::optional<QString> &text)
{
    const QString kind = classifyImportFailureMessage(text);
    if (kind == u"source_missing")
        return QStringLiteral("원본 파일을 찾지 못했어요.");
    if (kind == u"file_invalid")
        return QStringLiteral("파일이 비어 있거나 손상돼 열 수 없어요.");
    if (kind == u"size_mismatch")
        return QStringLiteral("파일 복사 중 크기가 달라졌어요.");
    if (kind == u"io_error")
        return QStringLiteral("기기 저장공간 문제로 복사하지 못했어요.");
    return QStringLiteral("알 수 없는 문제로 복사하지 못했어요.");
}

const state::ServiceProvider<MediaImport> mediaImportProvider { QStringLiteral("mediaImport"),
    state::Lifetime::KeepAlive, requireInstalled<MediaImport>("the media import") };

} // namespace tavoni
