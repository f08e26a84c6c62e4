#include "app/services/audio/local_audio_storage.h"

#include "app/services/audio/audio_file_copy.h"
#include "app/services/audio/audio_file_names.h"
#include "app/services/study/study_services.h"
#include "platform/log/log.h"
#include "platform/paths/files_below.h"
#include "platform/paths/private_files.h"
#include "platform/time/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavoni {

namespace {

const QString logTag = QStringLiteral("[audio-storage] ");
const QString cacheFolder = QStringLiteral("audio_cache");
const QString olderAudioFolder = QStringLiteral("audio");
const QString resultsFolder = QStringLiteral("results");
const QString recordingsFolder = QStringLiteral("recordings");
const QString resultAudioName = QStringLiteral("audio");
const QString sidecarSuffix = QStringLiteral(".pending.json");

/// A recording untouched for longer than this is no longer being written or waited for.
constexpr time::Micros staleRecordingAge = std::chrono::seconds(86400);

QString normalized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

/// True when `path`, as named or with its links resolved, is one of the protected paths (already normalized).
bool isProtected(const QString &path, const QSet<QString> &protectedPaths)
{
    if (protectedPaths.contains(normalized(path)))
        return true;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return !resolved.isEmpty() && protectedPaths.contains(resolved);
}

/// The regular files directly in `folder` (links followed), by name; empty for a missing folder.
QFileInfoList filesIn(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

/// The first file of `folder` named `stem` + a known extension, by the extensions' order (compared without case).
std::optional<QString> firstKnownAudio(const QString &folder, const QString &stem)
{
    std::optional<QString> best;
    int bestRank = int(audiofiles::knownExtensions.size());
    for (const QFileInfo &file : filesIn(folder)) {
        const int rank = audiofiles::knownExtensionRank(file.fileName(), stem);
        if (rank >= 0 && rank < bestRank) {
            best = file.filePath();
            bestRank = rank;
        }
    }
    return best;
}

AudioStorageError refusedId()
{
    return AudioStorageError(QStringLiteral("강의 음성 파일 이름으로 쓸 수 없는 작업 ID입니다."));
}

} // namespace

const QStringList LocalAudioStorage::accountFolders
    = { cacheFolder, olderAudioFolder, recordingsFolder, resultsFolder };

LocalAudioStorage::LocalAudioStorage(Parts parts)
    : m_parts(std::move(parts))
{
}

QString LocalAudioStorage::folder(const QString &name) const
{
    return QDir(m_parts.documentsRoot).filePath(name);
}

QSet<QString> LocalAudioStorage::protectedNow()
{
    // Both sets: the asset files alone would leave an active upload's file to the sweeps.
    QSet<QString> paths;
    for (const QString &path : m_parts.originals.activeUploadPaths())
        paths.insert(normalized(path));
    for (const QString &path : m_parts.originals.assetPaths())
        paths.insert(normalized(path));
    return paths;
}

AccountFileJournal::ProtectedPaths LocalAudioStorage::protectedSource()
{
    return [this]() -> QCoro::Task<QSet<QString>> { co_return protectedNow(); };
}

QCoro::Task<QSet<QString>> LocalAudioStorage::protectedPaths()
{
    co_return protectedNow();
}

QString LocalAudioStorage::fileForSaveNow(const QString &serverTaskId, const QString &extension)
{
    if (!audiofiles::isSafeSegment(serverTaskId))
        throw refusedId();
    const QString cache = folder(cacheFolder);
    QString error;
    if (!paths::ensureDir(cache, &error))
        throw AudioStorageError(QStringLiteral("음성 보관 폴더를 만들 수 없습니다: ") + error);
    return cache + QLatin1Char('/') + serverTaskId + audiofiles::fileExtension(extension);
}

QCoro::Task<QString> LocalAudioStorage::fileForSave(QString serverTaskId, QString extension)
{
    co_return fileForSaveNow(serverTaskId, extension);
}

QCoro::Task<bool> LocalAudioStorage::save(QString sourcePath, QString serverTaskId)
{
    if (!audiofiles::isSafeSegment(serverTaskId))
        throw refusedId();
    const std::optional<QString> owner = m_parts.originals.activeOwner();
    if (const std::optional<QString> assetId = m_parts.originals.assetAt(sourcePath, owner)) {
        // The original stays where it is; the lecture finds it through its asset from now on.
        m_parts.originals.linkLecture(*assetId, owner.value_or(QString()), serverTaskId);
        co_return true;
    }
    if (!isPreservableMedia(sourcePath))
        co_return false;
    const QString target = fileForSaveNow(serverTaskId, QFileInfo(sourcePath).suffix());
    const QString resolvedSource = QFileInfo(sourcePath).canonicalFilePath();
    if (normalized(sourcePath) == normalized(target)
        || (!resolvedSource.isEmpty() && resolvedSource == QFileInfo(target).canonicalFilePath()))
        co_return true;
    // Hours of audio take seconds to copy and flush: the window stays responsive meanwhile.
    QCoro::Task<void> copying = audiofiles::copyIntoPlaceOnWorker(sourcePath, target, m_copyHook);
    co_await std::move(copying);
    // Not every save is awaited by a sign-out's quiesce: a copy that lands after the account left would keep the
    // leaving account's audio on the device once its wipe has run.
    if (m_parts.originals.activeOwner() != owner) {
        removePlacedCopy(target);
        co_return false;
    }
    co_return true;
}

void LocalAudioStorage::removePlacedCopy(const QString &target)
{
    // Through the data root, without following a link, as every other deletion of ours.
    const QString relative = cacheFolder + QLatin1Char('/') + QFileInfo(target).fileName();
    paths::FileStamp stamp;
    QString error;
    paths::BelowOutcome outcome = paths::statFileBelow(m_parts.documentsRoot, relative, &stamp, &error);
    if (outcome == paths::BelowOutcome::done)
        outcome = paths::removeFileBelow(m_parts.documentsRoot, relative, stamp, &error);
    if (outcome != paths::BelowOutcome::done && outcome != paths::BelowOutcome::missing)
        log::write(logTag + QStringLiteral("계정이 바뀐 뒤 끝난 음성 사본을 지우지 못했습니다: ") + error);
}

std::optional<QString> LocalAudioStorage::resolveInAudioFolders(const QString &serverTaskId) const
{
    for (const QString &name : { cacheFolder, olderAudioFolder }) {
        if (std::optional<QString> found = firstKnownAudio(folder(name), serverTaskId))
            return found;
    }
    return std::nullopt;
}

std::optional<QString> LocalAudioStorage::resolveInResults(const QString &serverTaskId) const
{
    return firstKnownAudio(QDir(folder(resultsFolder)).filePath(serverTaskId), resultAudioName);
}

QCoro::Task<std::optional<QString>> LocalAudioStorage::resolve(QString serverTaskId)
{
    if (!audiofiles::isSafeSegment(serverTaskId))
        co_return std::nullopt;
    if (const std::optional<QString> owner = m_parts.originals.activeOwner()) {
        if (std::optional<QString> original = m_parts.originals.resolveLecture(*owner, serverTaskId))
            co_return original;
    }
    if (std::optional<QString> copy = resolveInAudioFolders(serverTaskId))
        co_return copy;
    co_return resolveInResults(serverTaskId);
}

std::int64_t LocalAudioStorage::deleteNow(const QString &serverTaskId)
{
    if (!audiofiles::isSafeSegment(serverTaskId))
        return 0;
    std::int64_t freed = 0;
    if (const std::optional<QString> owner = m_parts.originals.activeOwner())
        freed = m_parts.originals.evictLecture(*owner, serverTaskId);
    const std::optional<QString> copy = resolveInAudioFolders(serverTaskId);
    if (!copy || isProtected(*copy, protectedNow()))
        return freed;
    const qint64 size = QFileInfo(*copy).size();
    if (!QFile::remove(*copy)) {
        log::write(logTag + QStringLiteral("음성 사본을 지우지 못했습니다"));
        return freed;
    }
    return freed + size;
}

QCoro::Task<std::int64_t> LocalAudioStorage::deleteAudio(QString serverTaskId)
{
    co_return deleteNow(serverTaskId);
}

void LocalAudioStorage::purgeNow(const QString &lectureId)
{
    // An odd id would widen the name prefix below ("." starts every hidden file), so it purges nothing.
    if (!audiofiles::isSafeSegment(lectureId))
        return;
    if (const std::optional<QString> owner = m_parts.originals.activeOwner())
        m_parts.originals.unlinkLecture(*owner, lectureId);
    const QSet<QString> protectedPaths = protectedNow();
    const QString prefix = lectureId + QLatin1Char('.');
    for (const QString &name : { cacheFolder, olderAudioFolder }) {
        for (const QFileInfo &file : filesIn(folder(name))) {
            // The audio itself and its companions: the stream's ".part" and ".mime", a prefetch's ".prefetch.part".
            if (file.fileName().startsWith(prefix) && !isProtected(file.filePath(), protectedPaths))
                QFile::remove(file.filePath());
        }
    }
}

QCoro::Task<void> LocalAudioStorage::purgeLecture(QString lectureId)
{
    purgeNow(lectureId);
    co_return;
}

QCoro::Task<void> LocalAudioStorage::clearUserData(std::optional<QString> leavingUserId, QSet<QString> keptResultNames)
{
    if (StudyServices *share = m_parts.shareFolder ? m_parts.shareFolder() : nullptr) {
        QCoro::Task<void> shared = share->clearSharedFiles(leavingUserId);
        co_await std::move(shared);
    }
    if (leavingUserId && !leavingUserId->isEmpty())
        m_parts.originals.clearAccount(*leavingUserId);
    QCoro::Task<void> cleared = m_parts.accountFiles.clear(
        m_parts.documentsRoot, leavingUserId, std::move(keptResultNames), protectedSource(), accountFolders);
    co_await std::move(cleared);
}

QCoro::Task<void> LocalAudioStorage::retryPendingUserFiles()
{
    if (StudyServices *share = m_parts.shareFolder ? m_parts.shareFolder() : nullptr) {
        QCoro::Task<void> shared = share->retryPendingSharedFiles();
        co_await std::move(shared);
    }
    m_parts.originals.retryPendingDeletions();
    QCoro::Task<void> retried = m_parts.accountFiles.retry(m_parts.documentsRoot, protectedSource());
    co_await std::move(retried);
}

void LocalAudioStorage::sweepRecordingsNow()
{
    const QSet<QString> protectedPaths = protectedNow();
    const QString recordings = folder(recordingsFolder);
    if (!QFileInfo(recordings).isDir())
        return;
    const time::Instant now = m_parts.clock.now();
    for (const QFileInfo &file : filesIn(recordings)) {
        const QString path = file.filePath();
        if (path.endsWith(sidecarSuffix) || QFileInfo::exists(path + sidecarSuffix)
            || isProtected(path, protectedPaths))
            continue;
        // Read and deleted below the data root without following a link, as every other deletion: a recordings
        // folder swapped for a link must not lead the sweep into someone else's files.
        const QString relative = recordingsFolder + QLatin1Char('/') + file.fileName();
        paths::FileStamp stamp;
        if (paths::statFileBelow(m_parts.documentsRoot, relative, &stamp) != paths::BelowOutcome::done)
            continue;
        if (now - time::Instant::fromMicros(stamp.modifiedMicros) <= staleRecordingAge)
            continue;
        if (paths::removeFileBelow(m_parts.documentsRoot, relative, stamp) == paths::BelowOutcome::failed)
            log::write(logTag + QStringLiteral("오래된 녹음 파일을 지우지 못했습니다"));
    }
}

void LocalAudioStorage::sweepCopyLeftoversNow()
{
    // A copy into place runs to its end on this thread, so a folder of one found here was left by a process that
    // ended in the middle of it.
    const QFileInfoList leftovers = QDir(folder(cacheFolder))
                                        .entryInfoList({ audiofiles::preserveFolderPrefix + QLatin1Char('*') },
                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &leftover : leftovers) {
        if (!QDir(leftover.filePath()).removeRecursively())
            log::write(logTag + QStringLiteral("중단된 복사의 임시 폴더를 지우지 못했습니다"));
    }
}

QCoro::Task<void> LocalAudioStorage::sweepOldRecordings()
{
    try {
        sweepCopyLeftoversNow();
        sweepRecordingsNow();
    } catch (const std::exception &error) {
        log::write(logTag + QStringLiteral("녹음 폴더 정리 중단: ") + QString::fromUtf8(error.what()));
    }
    co_return;
}

} // namespace tavoni
