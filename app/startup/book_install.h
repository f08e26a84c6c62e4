#pragma once

#include "app/services/book/book_image_store.h"
#include "app/services/book/book_page_cache.h"
#include "app/startup/app_book_services.h"
#include "app/startup/composition_basics.h"

namespace tavoni {

class LocalDataWipeService;

namespace state {
class Overrides;
}

/// The books of one composition: the image caches and their store, the book services the lecture clean-ups and the
/// dashboard call, made with the composition, and the book repository, which the run's container makes over its
/// endpoint layer. The sign-out wipe empties the image caches.
class BookInstall
{
public:
    BookInstall(CompositionBasics basics, LocalDataWipeService &localData);
    ~BookInstall();
    BookInstall(const BookInstall &) = delete;
    BookInstall &operator=(const BookInstall &) = delete;

    BookServices &services() { return m_services; }
    BookPageCache &pageCache() { return m_cache; }

    /// Lends the book services, caches and store to the run's container and installs its book repository.
    void install(state::Overrides &overrides);

private:
    CompositionBasics m_basics;
    LocalDataWipeService &m_localData;
    BookPageCache m_cache;
    DiskBookImageStore m_store;
    AppBookServices m_services { m_basics.run, m_cache };
};

} // namespace tavoni
