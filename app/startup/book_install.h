#pragma once

#include "app/startup/app_book_services.h"
#include "app/startup/composition_basics.h"

namespace tavoni {

namespace state {
class Overrides;
}

/// The books of one composition: the book services the lecture clean-ups and the dashboard call, made with the
/// composition, and the book repository, which the run's container makes over its endpoint layer.
class BookInstall
{
public:
    explicit BookInstall(CompositionBasics basics);
    BookInstall(const BookInstall &) = delete;
    BookInstall &operator=(const BookInstall &) = delete;

    BookServices &services() { return m_services; }

    /// Lends the book services to the run's container and installs its book repository.
    void install(state::Overrides &overrides);

private:
    CompositionBasics m_basics;
    AppBookServices m_services { m_basics.run };
};

} // namespace tavoni
