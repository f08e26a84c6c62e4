/*
 * Connects one book image cache to the account wipe and to a provider container. The constructor
 * builds the cache and store and hands the wipe service a hook that empties the cache; the
 * destructor takes the hook back. In between, install() lends the container the services, cache
 * and store held here, while the book repository is created by the container's own factory.
 */
#include "app/startup/book_install.h"

#include "app/data/local_data_wipe_service.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/book/book_remote.h"
#include "app/services/book/book_repository.h"
#include "platform/paths/app_paths.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"

namespace tavoni {

// The cache takes its clock from `m_basics`, not from `basics`, which has already been moved from
// by then.
BookInstall::BookInstall(CompositionBasics basics, LocalDataWipeService &localData)
    : m_basics(std::move(basics))
    , m_localData(localData)
    , m_cache(paths::cacheRoot(), m_basics.clock)
    , m_store(m_cache, ApiClient::defaultBaseUrl())
{
    m_localData.setBookCacheHook([this] { return m_cache.clearAll(); });
}

BookInstall::~BookInstall()
{
    // The hook captures `this`, so one left behind would clear a cache that no longer exists.
    m_localData.setBookCacheHook({});
}

void BookInstall::install(state::Overrides &overrides)
{
    overrides
        .install(
            bookServicesProvider, [this](state::Ref &) { return state::Service<BookServices>::borrowing(&m_services); })
        .install(
            bookPageCacheProvider, [this](state::Ref &) { return state::Service<BookPageCache>::borrowing(&m_cache); })
        .install(bookImageStoreProvider,
            [this](state::Ref &) { return state::Service<BookImageStore>::borrowing(&m_store); })
        .install(bookRepositoryProvider, [](state::Ref &ref) {
            // Nothing here captures `this`: the repository is owned by the service returned and
            // reaches the backend through the container's API service.
            return new state::Service<BookRepository>(
                std::make_unique<BookRepository>(std::make_shared<ApiBookRemote>(*ref.watch(apiServiceProvider))));
        });
}

} // namespace tavoni
