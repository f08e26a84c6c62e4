#pragma once

#include "app/models/book/book_manifest.h"
#include "app/models/book/book_overview.h"
#include "app/models/book/book_page.h"
#include "app/services/book/book_fetch_gate.h"
#include "app/services/book/book_remote.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

/// Book data fetched from the backend and kept in the local database. Each load serves the cached copy while it
/// is fresh, fetches otherwise, falls back to the cache when the fetch fails and writes what it fetched back,
/// unless the account changed or the lecture was purged meanwhile. Every write is one transaction that checks that
/// first. Chapter notes are fetched at most three at once. With no database open, reads find nothing and writes do
/// nothing. UI thread only.
class BookRepository
{
public:
    /// Whether a write still belongs to the account its load started under.
    using Guard = std::function<bool()>;

    /// `remote` may be null for a repository that only reads, writes and purges the cache.
    explicit BookRepository(std::shared_ptr<BookRemote> remote);

    /// The chapter list: the cache when fresh for `listStamp`, else fetched (`force`: always). Fails with the
    /// fetch failure only when nothing is cached; a cached copy served after a failure is marked `fromDevice`.
    QCoro::Task<BookManifest> loadManifest(
        QString lectureId, std::optional<time::Instant> listStamp, bool force = false);
    /// The cached manifest's chapter joined with its notes, fetched when due; none when the cached manifest does not
    /// list it.
    QCoro::Task<std::optional<BookChapter>> loadChapter(QString lectureId, int chapterNo);
    /// The overview: the cache when fresh for `chaptersStamp`, else fetched; a missing overview on the server
    /// keeps the cache as it is.
    QCoro::Task<std::optional<BookOverview>> loadOverview(
        QString lectureId, std::optional<time::Instant> chaptersStamp);
    QCoro::Task<QList<BookPage>> fetchPages(QString bookId, int first, int last, async::CancelToken cancel);
    QCoro::Task<BookFigureUrls> fetchFigureUrls(QString bookId, int chapterNo, async::CancelToken cancel);
    /// Asks for the chapter's notes again; the cached chapter takes the new status, offers no further retry and
    /// loses its notes. Fails with the backend's failure, the cache untouched.
    QCoro::Task<QString> retryChapter(QString lectureId, int chapterNo);

    std::optional<BookManifest> readManifest(const QString &lectureId) const;
    std::optional<BookChapterBody> readChapterBody(const QString &lectureId, int chapterNo) const;
    std::optional<BookOverview> readOverview(const QString &lectureId) const;

    /// Stores the manifest and, in the same transaction, drops the notes of chapters it no longer lists.
    void writeManifest(const QString &lectureId, const BookManifest &manifest, const Guard &guard);
    /// Stores the notes of a chapter the cached manifest lists; none deletes them.
    void writeChapterBody(
        const QString &lectureId, int chapterNo, const std::optional<BookChapterBody> &body, const Guard &guard);
    void writeOverview(const QString &lectureId, const BookOverview &overview, const Guard &guard);
    /// Deletes every cached row of the lecture, whoever is signed in.
    void purge(const QString &lectureId);

    /// A guard that holds while the account signed in now stays current.
    static Guard accountGuard();

private:
    std::shared_ptr<BookRemote> m_remote;
    BookFetchGate m_gate;
};

/// The run's one book repository, over the run's endpoint layer; the composition root installs it.
extern const state::ServiceProvider<BookRepository> bookRepositoryProvider;

} // namespace tavoni
