/*
 * Loads a book's manifest, overview and chapters through the book repository and keeps a page
 * table that outlives manifest reloads. The manifest comes first: its provider waits for the book
 * entry to leave loading, then asks the repository with the chapters time of the book's revision.
 * Overview and chapter loads await that manifest's future before asking for their own data, so a
 * manifest that fails fails them too. BookPagesNotifier and awaitBookManifest instead listen
 * through the container, and so carry on when a rebuild replaces the manifest's load.
 */
#include "app/providers/book/book_data_providers.h"

#include "app/navigation/auth_state_source.h"
#include "app/providers/book/book_entry_provider.h"
#include "app/providers/rebuild_on.h"
#include "app/services/book/book_repository.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString bookDataProvidersTag = QStringLiteral("[BookData] ");

/// A load of another account is of no use to this one.
void rebuildOnUserChange(state::Ref &ref, QObject *owner)
{
    // Without an auth source nothing is registered. The user id is captured at build time, so an
    // auth change that keeps the same id leaves the load alone.
    if (AuthStateSource *auth = ref.watch(rootAuthStateProvider)->get())
        rebuildOn(ref, owner, auth, &AuthStateSource::changed,
            [userId = auth->current().userId](const AuthState &now) { return now.userId != userId; });
}

// The arguments are taken by value because the coroutine still needs them after it was suspended
// on the manifest.
QCoro::Task<std::optional<BookOverview>> overviewAfter(
    async::Future<BookManifest> manifest, BookRepository *repository, QString lectureId)
{
    const BookManifest loaded = co_await manifest;
    QCoro::Task<std::optional<BookOverview>> loading = repository->loadOverview(lectureId, loaded.chaptersStamp());
    std::optional<BookOverview> overview = co_await std::move(loading);
    co_return overview;
}

QCoro::Task<std::optional<BookChapter>> chapterAfter(
    async::Future<BookManifest> manifest, BookRepository *repository, QString lectureId, int chapterNo)
{
    // The manifest's cache is written first, so the chapter is read against it.
    co_await manifest;
    QCoro::Task<std::optional<BookChapter>> loading = repository->loadChapter(lectureId, chapterNo);
    std::optional<BookChapter> chapter = co_await std::move(loading);
    co_return chapter;
}

} // namespace

BookPageTable bookPageTableOf(const std::optional<BookPageTable> &table, int pageCount)
{
    return table ? *table : BookPageTable::unknown(pageCount);
}

BookPagesNotifier::BookPagesNotifier(state::Ref ref, QString lectureId, BookPageCountNotifier &pageCount)
    : m_ref(std::move(ref))
    , m_pageCount(&pageCount)
{
    // The count only shapes the table until a manifest has delivered pages; after that update()
    // finds the same table and stays silent.
    connect(&pageCount, &BookPageCountNotifier::pageCountChanged, this,
        async::guarded(bookDataProvidersTag, [this] { update(); }));
    // Listened to, not watched: a reloading manifest must not take the last table with it.
    if (state::Container *container = m_ref.container()) {
        // A rebuild makes a new BookManifestLoad, so the callback fetches the load again and moves
        // the connection over to it.
        m_manifest = container->listen(bookManifestProvider, lectureId, [this] { followManifest(); });
        followManifest();
    }
    // followManifest() returns early when there is no load, so this call gives m_table the
    // lecture's page count in that case too.
    update();
}

void BookPagesNotifier::followManifest()
{
    // Dropped first, so that one load at most is connected; disconnecting an empty connection does
    // nothing.
    disconnect(m_manifestChanged);
    BookManifestLoad *manifest = m_manifest.get();
    if (!manifest)
        return;
    m_manifestChanged
        = connect(manifest, &LoadState::changed, this, async::guarded(bookDataProvidersTag, [this] { update(); }));
    // The new load may have settled before it was connected, and then no signal would follow.
    update();
}

void BookPagesNotifier::update()
{
    // m_lastPages is written only from a loaded value. While a rebuilt manifest loads, value() is
    // empty, the old pages stay, and the comparison below ends without a signal.
    if (BookManifestLoad *manifest = m_manifest.get(); manifest && manifest->value())
        m_lastPages = manifest->value()->pages;
    const BookPageTable next = bookPageTableOf(m_lastPages, m_pageCount ? m_pageCount->pageCount() : 0);
    if (next == m_table)
        return;
    m_table = next;
    Q_EMIT tableChanged();
}

QCoro::Task<BookManifest> awaitBookManifest(QPointer<state::Container> container, QString lectureId)
{
    for (;;) {
        // Tested on each pass, since the container may go away while the coroutine is suspended.
        if (!container)
            throw BookLoadReplaced();
        // Held across the wait: the provider is AutoDispose, and the listener keeps it in use
        // until its future settles.
        const state::Listener<BookManifestLoad> listener = container->listen(bookManifestProvider, lectureId);
        const async::Future<BookManifest> manifest = listener->future();
        // Only a replaced load is asked again; a real load failure leaves the loop and reaches the
        // caller.
        try {
            BookManifest loaded = co_await manifest;
            co_return loaded;
        } catch (const BookLoadReplaced &) {
            // Rebuilt while we waited (the entry settled, a new chapters time): ask the new one.
        }
    }
}

const state::Family<BookManifestLoad, QString> bookManifestProvider { QStringLiteral("bookManifest"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        auto *load = new BookManifestLoad(ref);
        rebuildOnUserChange(ref, load);
        BookEntryNotifier *entry = ref.watch(bookEntryProvider, lectureId);
        // The load is returned without being started. Its awaiters wait until the entry settles;
        // the rebuild then disposes it, which fails them with BookLoadReplaced, and
        // awaitBookManifest asks the new one.
        if (entry->state().kind() == BookEntryKind::loading) {
            rebuildOn(ref, load, entry, &BookEntryNotifier::stateChanged,
                [entry = QPointer(entry)] { return entry && entry->state().kind() != BookEntryKind::loading; });
            return load;
        }
        BookRevisionNotifier *revision = ref.watch(bookRevisionProvider, lectureId);
        const auto stampOf = [](const BookRevisionNotifier &notifier) {
            return notifier.revision() ? notifier.revision()->chaptersUpdatedAt : std::nullopt;
        };
        // An entry that is gone or unreachable has no revision, so the stamp is empty and the
        // manifest is requested without one.
        const std::optional<time::Instant> stamp = stampOf(*revision);
        // Only the chapters time counts: another change of the revision keeps this load, while
        // going from no stamp to a first one rebuilds it.
        rebuildOn(ref, load, revision, &BookRevisionNotifier::revisionChanged,
            [revision = QPointer(revision), stamp, stampOf] { return revision && stampOf(*revision) != stamp; });
        load->start(ref.watch(bookRepositoryProvider)->get()->loadManifest(lectureId, stamp));
        return load;
    } };

const state::Family<BookOverviewLoad, QString> bookOverviewProvider { QStringLiteral("bookOverview"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        auto *load = new BookOverviewLoad(ref);
        rebuildOnUserChange(ref, load);
        const async::Future<BookManifest> manifest = ref.watch(bookManifestProvider, lectureId)->future();
        load->start(overviewAfter(manifest, ref.watch(bookRepositoryProvider)->get(), lectureId));
        return load;
    } };

// The manifest is keyed by lecture alone, so several chapters of one book wait on the same
// manifest load.
const state::Family<BookChapterLoad, BookChapterKey> bookChapterProvider { QStringLiteral("bookChapter"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const BookChapterKey &key) {
        auto *load = new BookChapterLoad(ref);
        const async::Future<BookManifest> manifest = ref.watch(bookManifestProvider, key.lectureId)->future();
        load->start(chapterAfter(manifest, ref.watch(bookRepositoryProvider)->get(), key.lectureId, key.chapterNo));
        return load;
    } };

const state::Family<BookPagesNotifier, QString> bookPagesProvider { QStringLiteral("bookPages"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        // The constructor already runs update(), so table() can be read as soon as the notifier is
        // returned.
        return new BookPagesNotifier(ref, lectureId, *ref.watch(bookPageCountProvider, lectureId));
    } };

} // namespace tavoni
