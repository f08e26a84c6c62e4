#include "app/services/library/account_file_cleanup.h"

#include "app/core/protected_paths.h"
#include "platform/log/log.h"
#include "platform/paths/app_paths.h"
#include "platform/paths/files_below.h"
#include "platform/paths/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavoni {

namespace {

const QString logTag = QStringLiteral("[account-files] ");
const QString outOfBoundsMessage = QStringLiteral("계정 파일 정리 경로가 보관 범위 밖입니다.");

/// One file still to delete, as the journal lists it.
struct Entry
{
    QString path;
    paths::FileStamp stamp;
};

QString journalPath(const QString &folder)
{
    return QDir(folder).filePath(AccountFileCleanup::journalName);
}

std::optional<qint64> integer(const QJsonValue &value)
{
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

std::optional<Entry> entryOf(const QJsonValue &item)
{
    const QJsonObject object = item.toObject();
    const QJsonValue path = object.value(QStringLiteral("path"));
    const std::optional<qint64> size = integer(object.value(QStringLiteral("size")));
    const std::optional<qint64> modified = integer(object.value(QStringLiteral("modified")));
    const std::optional<qint64> changed = integer(object.value(QStringLiteral("changed")));
    if (!item.isObject() || !path.isString() || !size || !modified || !changed)
        return std::nullopt;
    return Entry { path.toString(), { *size, *modified, *changed } };
}

QJsonObject journalObject(const Entry &entry, const std::optional<QString> &owner)
{
    return { { "owner", owner ? QJsonValue(*owner) : QJsonValue(QJsonValue::Null) },
        { "path", QDir::toNativeSeparators(entry.path) }, { "size", double(entry.stamp.size) },
        { "modified", double(entry.stamp.modifiedMicros) }, { "changed", double(entry.stamp.changedMicros) } };
}

/// What lies at the journal's path.
enum class JournalFile { none, read, unreadable };

/// Reads the journal's bytes only when it is a regular file and not a link: a FIFO put there would block the serial
/// queue for good, a folder would fail every run, and a link could hand in a list from anywhere. The open neither
/// blocks nor follows a link, and what it opened is checked again, so a swap after the first look changes nothing.
JournalFile readJournalBytes(const QString &path, QByteArray *bytes)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::lstat(native.constData(), &status) != 0) {
        if (errno == ENOENT)
            return JournalFile::none;
        throw std::runtime_error(
            QStringLiteral("정리 목록을 열 수 없습니다: %1").arg(qt_error_string(errno)).toStdString());
    }
    if (!S_ISREG(status.st_mode))
        return JournalFile::unreadable;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return JournalFile::none;
        if (errno == ELOOP)
            return JournalFile::unreadable;
        throw std::runtime_error(
            QStringLiteral("정리 목록을 열 수 없습니다: %1").arg(qt_error_string(errno)).toStdString());
    }
    QFile file;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return JournalFile::unreadable;
    }
#else
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return JournalFile::none;
    if (info.isSymLink() || !info.isFile())
        return JournalFile::unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("정리 목록을 열 수 없습니다: %1").arg(file.errorString()).toStdString());
#endif
    *bytes = file.readAll();
    return JournalFile::read;
}

std::filesystem::path fileSystemPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

/// Moves what is at the journal's path aside (a link as the link, a folder as it is), so it cannot hold up every
/// later run; the files it listed are found again by the next listing. Only the latest one set aside is kept.
void setJournalAside(const QString &folder, const QString &why)
{
    const std::filesystem::path aside = fileSystemPath(QDir(folder).filePath(AccountFileCleanup::setAsideName));
    std::error_code ignored;
    std::filesystem::remove(aside, ignored);
    std::error_code error;
    std::filesystem::rename(fileSystemPath(journalPath(folder)), aside, error);
    const bool moved = !error;
    log::write(logTag
        + QStringLiteral("읽을 수 없는 정리 목록을 %1: %2")
              .arg(moved ? QStringLiteral("옆으로 옮겼습니다") : QStringLiteral("옮기지 못했습니다"), why));
    if (!moved)
        throw std::runtime_error(QStringLiteral("읽을 수 없는 정리 목록을 옮기지 못했습니다").toStdString());
}

/// The journal's entries as written; none when there is no journal. Anything at its path that is not a regular
/// file holding a list is set aside.
QJsonArray readJournal(const QString &folder)
{
    QByteArray bytes;
    const JournalFile found = readJournalBytes(journalPath(folder), &bytes);
    if (found == JournalFile::none)
        return {};
    if (found == JournalFile::unreadable) {
        setJournalAside(folder, QStringLiteral("일반 파일이 아님"));
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (document.isArray())
        return document.array();
    setJournalAside(
        folder, error.error == QJsonParseError::NoError ? QStringLiteral("목록이 아님") : error.errorString());
    return {};
}

void writeJournal(const QString &folder, const QJsonArray &entries)
{
    const QString path = journalPath(folder);
    QString error;
    if (entries.isEmpty()) {
        if (QFileInfo(path).exists() && !QFile::remove(path))
            throw std::runtime_error(QStringLiteral("정리 목록을 지울 수 없습니다").toStdString());
        return;
    }
    if (!paths::writeFileAtomically(path, QJsonDocument(entries).toJson(QJsonDocument::Compact), &error))
        throw std::runtime_error(error.toStdString());
}

/// `path` ("/"-separated, relative) when it stays inside the cleaned folder and starts with an allowed top
/// folder; none otherwise.
std::optional<QString> keptInside(const QString &path)
{
    const QString relative = QDir::fromNativeSeparators(path);
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return std::nullopt;
    const QStringList segments = relative.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
    }
    if (segments.size() < 2 || !AccountFileCleanup::allowedTopFolders.contains(segments.first()))
        return std::nullopt;
    return relative;
}

QCoro::Task<QSet<QString>> ask(const ProtectedPathsSource &protectedPaths)
{
    if (!protectedPaths)
        co_return QSet<QString>();
    QCoro::Task<QSet<QString>> asking = protectedPaths();
    co_return co_await std::move(asking);
}

struct Listing
{
    QString folder;
    std::optional<QString> owner;
    QSet<QString> kept;
    QSet<QString> protectedPaths;
    QJsonArray entries;
    /// Deeper folders before their parents.
    QStringList folders;
};

bool alreadyJournaled(const QJsonArray &entries, const QString &relative, const paths::FileStamp &stamp)
{
    for (const QJsonValue &item : entries) {
        const std::optional<Entry> entry = entryOf(item);
        if (entry && QDir::fromNativeSeparators(entry->path) == relative && entry->stamp == stamp)
            return true;
    }
    return false;
}

void collect(Listing &listing, const QString &relativeFolder)
{
    const QDir root(listing.folder);
    const QFileInfo folder(root.filePath(relativeFolder));
    if (folder.isSymLink() || !folder.isDir())
        return;
    const QFileInfoList items
        = QDir(folder.filePath())
              .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &item : items) {
        if (isProtectedPath(item.filePath(), listing.protectedPaths))
            continue;
        const QString relative = relativeFolder + QLatin1Char('/') + item.fileName();
        const QStringList segments = relative.split(QLatin1Char('/'));
        if (segments.size() >= 2 && segments[0] == QLatin1String("results") && listing.kept.contains(segments[1]))
            continue;
        if (item.isSymLink())
            continue;
        if (item.isDir()) {
            collect(listing, relative);
            listing.folders.append(relative);
            continue;
        }
        paths::FileStamp stamp;
        if (paths::statFileBelow(listing.folder, relative, &stamp) != paths::BelowOutcome::done)
            continue;
        if (alreadyJournaled(listing.entries, relative, stamp))
            continue;
        listing.entries.append(journalObject({ relative, stamp }, listing.owner));
    }
}

/// Deletes the journaled files that still match; keeps in the journal what is protected now or failed to go.
QCoro::Task<void> drain(QString folder, QJsonArray entries, ProtectedPathsSource protectedPaths)
{
    // A folder that never existed has nothing to delete; a missing folder only fails a run with work to do.
    if (entries.isEmpty()) {
        writeJournal(folder, entries);
        co_return;
    }
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (resolved.isEmpty())
        throw std::runtime_error(QStringLiteral("정리할 폴더가 없습니다").toStdString());
    QJsonArray left;
    for (const QJsonValue &item : entries) {
        const std::optional<Entry> entry = entryOf(item);
        const std::optional<QString> relative = entry ? keptInside(entry->path) : std::nullopt;
        if (!relative) {
            // Dropped, never followed: stored data must not aim a deletion anywhere else, nor stop the others.
            log::write(logTag + outOfBoundsMessage);
            continue;
        }
        QCoro::Task<QSet<QString>> asking = ask(protectedPaths);
        const QSet<QString> protectedNow = co_await std::move(asking);
        if (isProtectedPath(QDir(folder).filePath(*relative), protectedNow)
            || isProtectedPath(QDir(resolved).filePath(*relative), protectedNow)) {
            left.append(item);
            continue;
        }
        QString error;
        if (paths::removeFileBelow(resolved, *relative, entry->stamp, &error) == paths::BelowOutcome::failed) {
            log::write(logTag + QStringLiteral("파일을 지우지 못해 다음에 다시 합니다: ") + error);
            left.append(item);
        }
    }
    writeJournal(folder, left);
}

} // namespace

const QStringList AccountFileCleanup::allowedTopFolders = { QStringLiteral("audio"), QStringLiteral("audio_cache"),
    QStringLiteral("recordings"), QStringLiteral("results"), QStringLiteral("tavoni_export") };

AccountFileCleanup::AccountFileCleanup()
    : m_tail(async::Future<void>::ready())
{
}

QCoro::Task<void> AccountFileCleanup::serial(std::function<QCoro::Task<void>()> run)
{
    const async::Future<void> previous = m_tail;
    async::Promise<void> done;
    // The queue's tail never fails: a run's failure reaches only its own caller.
    m_tail = done.future();
    co_await previous;
    try {
        QCoro::Task<void> running = run();
        co_await std::move(running);
    } catch (...) {
        done.setValue();
        throw;
    }
    done.setValue();
}

QCoro::Task<void> AccountFileCleanup::clear(QString folder, std::optional<QString> ownerUserId,
    QSet<QString> keptResultNames, ProtectedPathsSource protectedPaths, QStringList topFolders)
{
    auto run = [=]() -> QCoro::Task<void> {
        Listing listing { folder, ownerUserId, keptResultNames, {}, readJournal(folder), {} };
        QCoro::Task<QSet<QString>> asking = ask(protectedPaths);
        listing.protectedPaths = co_await std::move(asking);
        for (const QString &top : topFolders)
            collect(listing, top);
        // Every file to delete is on disk before the first goes, so an interruption is finished by a later run.
        writeJournal(folder, listing.entries);
        QCoro::Task<void> draining = drain(folder, listing.entries, protectedPaths);
        co_await std::move(draining);
        for (const QString &emptied : std::as_const(listing.folders))
            paths::removeEmptyFolderBelow(folder, emptied);
    };
    QCoro::Task<void> queued = serial(run);
    co_await std::move(queued);
}

QCoro::Task<void> AccountFileCleanup::retry(QString folder, ProtectedPathsSource protectedPaths)
{
    auto run = [=]() -> QCoro::Task<void> {
        const QJsonArray entries = readJournal(folder);
        if (entries.isEmpty())
            co_return;
        QCoro::Task<void> draining = drain(folder, entries, protectedPaths);
        co_await std::move(draining);
    };
    QCoro::Task<void> queued = serial(run);
    co_await std::move(queued);
}

QString AccountFileCleanup::sharedExportBase()
{
#ifdef Q_OS_UNIX
    // Per user: the temp folder is shared by everyone on the machine.
    const QString name = QStringLiteral("tavoni-") + QString::number(::geteuid());
#else
    const QString name = QStringLiteral("tavoni");
#endif
    QString error;
    const QString base = paths::tempSubfolder(name, &error);
    if (base.isEmpty())
        log::write(logTag + QStringLiteral("내보내기 임시 폴더를 쓰지 않습니다: ") + error);
    return base;
}

QCoro::Task<void> AccountFileCleanup::clearSharedExports(std::optional<QString> ownerUserId)
{
    const QString base = sharedExportBase();
    if (base.isEmpty())
        co_return;
    QCoro::Task<void> clearing = clear(base, std::move(ownerUserId), {}, {}, { QStringLiteral("tavoni_export") });
    co_await std::move(clearing);
}

QCoro::Task<void> AccountFileCleanup::retrySharedExports()
{
    const QString base = sharedExportBase();
    if (base.isEmpty())
        co_return;
    QCoro::Task<void> retrying = retry(base, {});
    co_await std::move(retrying);
}

} // namespace tavoni
