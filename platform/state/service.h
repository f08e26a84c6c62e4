#pragma once

#include "platform/state/provider.h"

#include <QObject>

#include <memory>

namespace tavoni::state {

/// Puts an object that is not a notifier (a backend client, a launcher, an interface with several
/// implementations) into the container, so code reaches it through a provider and tests swap it with Overrides:
/// `inline const ServiceProvider<UrlLauncher> urlLauncherProvider{"urlLauncher", Lifetime::KeepAlive, make};`
/// The object is owned (made by the factory) or borrowed (owned by whoever made the container, and outliving it).
/// An empty service stands for "this machine has none" where the provider says so.
template<class T> class Service final : public QObject
{
public:
    explicit Service(std::unique_ptr<T> owned)
        : m_owned(std::move(owned))
        , m_object(m_owned.get())
    {
    }
    static Service *borrowing(T *object) { return new Service(object); }

    T *get() const { return m_object; }

private:
    explicit Service(T *borrowed)
        : m_object(borrowed)
    {
    }

    std::unique_ptr<T> m_owned;
    T *m_object;
};

/// A provider of a service; declare it kept alive, so the service lives as long as its container.
template<class T> using ServiceProvider = Provider<Service<T>>;

} // namespace tavoni::state
