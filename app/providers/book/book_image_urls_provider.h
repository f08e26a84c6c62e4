#pragma once

#include "app/services/book/book_image_urls.h"
#include "platform/state/service.h"

namespace tavoni {

/// The signed-in user's image address registry, over the run's book repository. Kept while the user stays the
/// same: a change of user disposes it, which drops every address and cancels every address request.
extern const state::ServiceProvider<BookImageUrls> bookImageUrlsProvider;

} // namespace tavoni
