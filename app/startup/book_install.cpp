#include "app/startup/book_install.h"

#include "app/services/api/api_service.h"
#include "app/services/book/book_remote.h"
#include "app/services/book/book_repository.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"

namespace tavoni {

BookInstall::BookInstall(CompositionBasics basics)
    : m_basics(std::move(basics))
{
}

void BookInstall::install(state::Overrides &overrides)
{
    overrides
        .install(
            bookServicesProvider, [this](state::Ref &) { return state::Service<BookServices>::borrowing(&m_services); })
        .install(bookRepositoryProvider, [](state::Ref &ref) {
            return new state::Service<BookRepository>(
                std::make_unique<BookRepository>(std::make_shared<ApiBookRemote>(*ref.watch(apiServiceProvider))));
        });
}

} // namespace tavoni
