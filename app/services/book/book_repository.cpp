/*
 * Loads a book's chapter list, chapter notes and overview, preferring the copy in the local
 * database while the freshness rules accept it. Otherwise it asks the remote, stores the answer,
 * and falls back on the stored copy if the request fails. Each load takes an account guard before
 * its first await and hands it to the write that follows. The stored manifest governs the notes: a
 * chapter it does not list is neither loaded nor stored, so loadManifest has to come before
 * loadChapter.
 */
#include "app/services/book/book_repository.h"

#include "app/data/book_chapter_summary_entity.h"
#include "app/data/book_manifest_entity.h"
#include "app/data/book_overview_entity.h"
#include "app/data/local_database.h"
#include "app/services/book/book_freshness.h"
#include "app/services/installed_service.h"
#include "app/services/session/lecture_data_write.h"
#include "app/services/session/purged_lectures.h"
#include "app/services/session/refresh_guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString bookRepositoryTag = QStringLiteral("[book] ");

// Takes the database as an argument so that writeChapterBody can check the manifest from within
// its own write. The stamp has its own column and is handed to decode beside the JSON.
std::optional<BookManifest> manifestIn(const db::Database &database, const QString &lectureId)
{
    const std::optional<BookManifestEntity> row = BookManifestQueries::getByLectureId(database, lectureId);
    if (!row)
        return std::nullopt;
    return BookManifest::decode(row->manifestJson, row->listStamp);
}

} // namespace

const state::ServiceProvider<BookRepository> bookRepositoryProvider { QStringLiteral("bookRepository"),
    state::Lifetime::KeepAlive, requireInstalled<BookRepository>("the book repository") };

BookRepository::BookRepository(std::shared_ptr<BookRemote> remote)
    : m_remote(std::move(remote))
{
}

// Must be called before the first co_await of an operation. Taken later, the stamp could belong to
// a user who signed in during the request, and the earlier user's answer would pass as theirs.
BookRepository::Guard BookRepository::accountGuard()
{
    const AccountStamp stamp = RefreshGuard::captureAccount();
    return [stamp] { return RefreshGuard::isCurrentAccount(stamp); };
}

QCoro::Task<BookManifest> BookRepository::loadManifest(
    QString lectureId, std::optional<time::Instant> listStamp, bool force)
{
    const Guard guard = accountGuard();
    const std::optional<BookManifest> cached = readManifest(lectureId);
    // A forced load skips the freshness check only; the stored copy is still at hand as the
    // fallback if the request fails.
    if (!force && cached) {
        const bool anyRetrying = std::any_of(cached->chapters.begin(), cached->chapters.end(),
            [](const BookChapter &chapter) { return chapter.isRetrying(); });
        if (!shouldRefetchBookChapters(anyRetrying, true, listStamp, cached->listStamp))
            co_return *cached;
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<BookManifest> fetching = m_remote->chapters(lectureId);
        BookManifest fetched = co_await std::move(fetching);
        // The answer is marked with the caller's stamp, not one from the server. The next load
        // compares its own stamp with this one to decide whether to ask again.
        fetched.listStamp = listStamp;
        writeManifest(lectureId, fetched, guard);
        co_return fetched;
    } catch (...) {
        failure = std::current_exception();
    }
    // Rethrown outside the handler: a rethrow inside a coroutine's handler is not safe with this compiler.
    if (!cached)
        std::rethrow_exception(failure);
    log::write(
        bookRepositoryTag + QStringLiteral("차례를 받지 못해 기기 사본을 씀: ") + async::describeFailure(failure));
    // Only the returned copy is altered. Nothing is written, so the stored manifest and its stamp
    // stay as they were and the next load judges them afresh.
    co_return cached->copyWith(std::nullopt, true);
}

// Joins the chapter's manifest entry with its stored notes and asks the remote only if that joined
// chapter needs it. Without a stored manifest, or for a chapter it does not list, the result is
// none and no request is made.
QCoro::Task<std::optional<BookChapter>> BookRepository::loadChapter(QString lectureId, int chapterNo)
{
    const Guard guard = accountGuard();
    const std::optional<BookManifest> manifest = readManifest(lectureId);
    const BookChapter *listed = manifest ? manifest->chapter(chapterNo) : nullptr;
    if (!listed)
        co_return std::nullopt;
    const BookChapter chapter = *listed;
    const BookChapter joined = chapter.withBody(readChapterBody(lectureId, chapterNo));
    if (!shouldRefetchChapterBody(joined))
        co_return joined;
    std::exception_ptr failure;
    try {
        // The lambda copies the shared remote and the ids, so the call made through the gate needs
        // nothing from this object.
        const std::shared_ptr<BookRemote> remote = m_remote;
        QCoro::Task<std::optional<BookChapterBody>> fetching = m_gate.run<std::optional<BookChapterBody>>(
            [remote, lectureId, chapterNo] { return remote->chapter(lectureId, chapterNo); });
        const std::optional<BookChapterBody> body = co_await std::move(fetching);
        // An answer without notes is passed on too, and makes the write delete the stored row.
        writeChapterBody(lectureId, chapterNo, body, guard);
        // Built from the bare manifest entry, not from the joined one, so old notes are not
        // carried into the result when the server has none.
        co_return chapter.withBody(body);
    } catch (...) {
        failure = std::current_exception();
    }
    // The manifest entry alone is no fallback: without stored blocks the failure goes to the
    // caller.
    if (!joined.blocks)
        std::rethrow_exception(failure);
    log::write(
        bookRepositoryTag + QStringLiteral("장 노트를 받지 못해 기기 사본을 씀: ") + async::describeFailure(failure));
    co_return joined;
}

QCoro::Task<std::optional<BookOverview>> BookRepository::loadOverview(
    QString lectureId, std::optional<time::Instant> chaptersStamp)
{
    const Guard guard = accountGuard();
    const std::optional<BookOverview> cached = readOverview(lectureId);
    if (cached && !shouldRefetchBookOverview(chaptersStamp, true, cached->chaptersStamp))
        co_return cached;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<BookOverview>> fetching = m_remote->overview(lectureId);
        std::optional<BookOverview> fetched = co_await std::move(fetching);
        // An answer of none keeps the stored overview and returns it, unlike loadChapter, where
        // none deletes the stored notes. With nothing stored the result is none, not a failure.
        if (!fetched)
            co_return cached;
        // Records which chapter list this overview was fetched for, so that a later load with
        // another stamp can tell them apart.
        fetched->chaptersStamp = chaptersStamp;
        writeOverview(lectureId, *fetched, guard);
        co_return fetched;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!cached)
        std::rethrow_exception(failure);
    log::write(
        bookRepositoryTag + QStringLiteral("개요를 받지 못해 기기 사본을 씀: ") + async::describeFailure(failure));
    co_return cached;
}

// Signed page addresses pass straight through: they are not written to the database, so no account
// guard is taken.
QCoro::Task<QList<BookPage>> BookRepository::fetchPages(QString bookId, int first, int last, async::CancelToken cancel)
{
    return m_remote->pages(std::move(bookId), first, last, std::move(cancel));
}

QCoro::Task<BookFigureUrls> BookRepository::fetchFigureUrls(QString bookId, int chapterNo, async::CancelToken cancel)
{
    return m_remote->figureUrls(std::move(bookId), chapterNo, std::move(cancel));
}

// Asks the server first and touches the local copy only after it has answered; a failed request
// leaves the stored book as it was.
QCoro::Task<QString> BookRepository::retryChapter(QString lectureId, int chapterNo)
{
    const Guard guard = accountGuard();
    QCoro::Task<QString> retrying = m_remote->retryChapter(lectureId, chapterNo);
    const QString status = co_await std::move(retrying);
    // Read after the await, so the new status is put into the list stored now and not over one
    // that a refresh replaced in the meantime.
    const std::optional<BookManifest> cached = readManifest(lectureId);
    if (cached && cached->chapter(chapterNo)) {
        QList<BookChapter> chapters = cached->chapters;
        for (BookChapter &chapter : chapters) {
            if (chapter.chapterNo == chapterNo) {
                chapter.status = status;
                // Withdraws the retry in the stored list until a newly fetched manifest says
                // otherwise.
                chapter.canRetry = false;
            }
        }
        writeManifest(lectureId, cached->copyWith(chapters), guard);
        // Passing no body deletes the chapter's stored notes, so the next loadChapter cannot join
        // the old ones to the new status.
        writeChapterBody(lectureId, chapterNo, std::nullopt, guard);
    }
    co_return status;
}

// While no database is open this gives none, the same as for a book never stored, so loadManifest
// goes to the remote.
std::optional<BookManifest> BookRepository::readManifest(const QString &lectureId) const
{
    const db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return std::nullopt;
    return manifestIn(*database, lectureId);
}

std::optional<BookChapterBody> BookRepository::readChapterBody(const QString &lectureId, int chapterNo) const
{
    const db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return std::nullopt;
    const std::optional<BookChapterSummaryEntity> row
        = BookChapterSummaryQueries::getByLectureIdChapterNo(*database, lectureId, chapterNo);
    // A row with empty blocks counts as no notes at all, even if it holds figures or a stamp.
    if (!row || row->blocksJson->isEmpty())
        return std::nullopt;
    return BookChapterBody { BookChapterBody::decodeBlocks(row->blocksJson),
        BookChapterBody::decodeFigures(row->figuresJson), row->summaryStamp };
}

std::optional<BookOverview> BookRepository::readOverview(const QString &lectureId) const
{
    const db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return std::nullopt;
    const std::optional<BookOverviewEntity> row = BookOverviewQueries::getByLectureId(*database, lectureId);
    // Empty parts count as no overview, which makes loadOverview ask the remote whatever the
    // stamps say.
    if (!row || row->partsJson->isEmpty())
        return std::nullopt;
    return BookOverview { row->leadMd, BookOverview::decodeParts(row->partsJson),
        BookOverview::decodeSelfCheck(row->selfCheckJson), row->updatedAt, row->chaptersStamp };
}

void BookRepository::writeManifest(const QString &lectureId, const BookManifest &manifest, const Guard &guard)
{
    writeLectureData(lectureId, guard, [&](db::Database &database, db::WriteTxn &txn) {
        BookManifestEntity row;
        row.lectureId = lectureId;
        row.manifestJson = manifest.encode();
        row.listStamp = manifest.listStamp;
        database.collection<BookManifestEntity>().put(txn, row);
        // Notes of chapters that left the list go in the same transaction as the new list. If the
        // manifest now lists chapters 1 to 4, a stored row for chapter 5 is removed.
        for (const BookChapterSummaryEntity &summary : BookChapterSummaryQueries::ofLecture(database, lectureId)) {
            if (!manifest.chapter(int(*summary.chapterNo)))
                database.collection<BookChapterSummaryEntity>().remove(txn, summary.id);
        }
    });
}

void BookRepository::writeChapterBody(
    const QString &lectureId, int chapterNo, const std::optional<BookChapterBody> &body, const Guard &guard)
{
    writeLectureData(lectureId, guard, [&](db::Database &database, db::WriteTxn &txn) {
        if (!body) {
            BookChapterSummaryQueries::deleteByLectureIdChapterNo(database, txn, lectureId, chapterNo);
            return;
        }
        // Notes of a chapter the stored manifest does not list would never be read, nor dropped by a later list.
        const std::optional<BookManifest> manifest = manifestIn(database, lectureId);
        if (!manifest || !manifest->chapter(chapterNo))
            return;
        BookChapterSummaryEntity row;
        row.lectureId = lectureId;
        row.chapterNo = chapterNo;
        row.blocksJson = BookChapterBody::encodeBlocks(body->blocks);
        // Without figures the column keeps the entity's default, which readChapterBody hands to
        // decodeFigures like any other value.
        if (!body->figures.isEmpty())
            row.figuresJson = BookChapterBody::encodeFigures(body->figures);
        // The body's update time is stored under this name; readChapterBody puts it back as the
        // third member of the body.
        row.summaryStamp = body->updatedAt;
        database.collection<BookChapterSummaryEntity>().put(txn, row);
    });
}

void BookRepository::writeOverview(const QString &lectureId, const BookOverview &overview, const Guard &guard)
{
    writeLectureData(lectureId, guard, [&](db::Database &database, db::WriteTxn &txn) {
        BookOverviewEntity row;
        row.lectureId = lectureId;
        row.leadMd = overview.leadMd;
        row.partsJson = BookOverview::encodeParts(overview.parts);
        row.selfCheckJson = BookOverview::encodeSelfCheck(overview.selfCheck);
        row.updatedAt = overview.updatedAt;
        row.chaptersStamp = overview.chaptersStamp;
        database.collection<BookOverviewEntity>().put(txn, row);
    });
}

void BookRepository::purge(const QString &lectureId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    // One transaction covers the three deletions, so a reader does not find notes or an overview
    // left behind by a manifest already gone.
    database->writeTxn([&](db::WriteTxn &txn) {
        BookManifestQueries::deleteByLectureId(*database, txn, lectureId);
        BookChapterSummaryQueries::deleteOfLecture(*database, txn, lectureId);
        BookOverviewQueries::deleteByLectureId(*database, txn, lectureId);
    });
}

} // namespace tavoni
