/*
 * Builds the image address registry on top of the book repository, handing it two functions that
 * fetch page and figure addresses. The registry is disposed with its provider instance, and a
 * change of user id rebuilds it.
 */
#include "app/providers/book/book_image_urls_provider.h"

#include "app/navigation/auth_state_source.h"
#include "app/providers/rebuild_on.h"
#include "app/services/book/book_repository.h"
#include "platform/state/container.h"

namespace tavoni {

const state::ServiceProvider<BookImageUrls> bookImageUrlsProvider { QStringLiteral("bookImageUrls"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        BookRepository *repository = ref.watch(bookRepositoryProvider)->get();
        auto urls = std::make_unique<BookImageUrls>(
            [repository](QString bookId, int first, int last, async::CancelToken cancel) {
                return repository->fetchPages(std::move(bookId), first, last, std::move(cancel));
            },
            [repository](QString bookId, int chapterNo, async::CancelToken cancel) {
                return repository->fetchFigureUrls(std::move(bookId), chapterNo, std::move(cancel));
            });
        // Taken before the move, which leaves urls empty; the registry itself stays at the same
        // address inside the service.
        BookImageUrls *registry = urls.get();
        auto *service = new state::Service<BookImageUrls>(std::move(urls));
        ref.onDispose([registry] { registry->dispose(); });
        // With no auth source there is no user to compare, so nothing triggers a rebuild from
        // here.
        if (AuthStateSource *auth = ref.watch(rootAuthStateProvider)->get())
            rebuildOn(ref, service, auth, &AuthStateSource::changed,
                [userId = auth->current().userId](const AuthState &now) { return now.userId != userId; });
        return service;
    } };

} // namespace tavoni
