/*
 * Defines the run-long provider of the book services; reading it demands that they were installed.
 */
#include "app/services/book/book_services.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<BookServices> bookServicesProvider { QStringLiteral("bookServices"),
    state::Lifetime::KeepAlive, requireInstalled<BookServices>("the book services") };

} // namespace tavoni
