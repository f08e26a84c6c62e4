#pragma once

#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

namespace tavoni::state {

/// The run that serves `item`, an object QML built. When none does, nothing the item listens to or records ever
/// reaches it, so that is said in the log ("<tag> no run serves this item") instead of passing in silence.
Container *runServingItem(const QObject *item, const QString &tag);

/// What an item QML builds keeps of one provider it follows in the run serving it: the run, a listener, and a
/// connection from the notifier's change signal to the item. When the instance is replaced, it follows the new one.
/// Everything it calls runs behind guard, so a provider that throws while the item attaches or refreshes is reported
/// instead of ending in QML's frames.
template<class N> class ItemFollow
{
public:
    ItemFollow() = default;
    ItemFollow(const ItemFollow &) = delete;
    ItemFollow &operator=(const ItemFollow &) = delete;
    ~ItemFollow() { QObject::disconnect(m_connection); }

    /// Finds the run serving `item`, listens to `provider` there and calls `changed` on each `signal` of its notifier;
    /// after a replacement, once the container has told every listener, follows the new instance and calls `changed`.
    /// The item refreshes itself once it has attached all it follows. Says once in the log when no run serves the
    /// item. Whether it follows.
    template<class Signal>
    bool attach(
        QObject *item, const QString &tag, const Provider<N> &provider, Signal signal, std::function<void()> changed)
    {
        return attachWith(
            item, tag,
            [&provider](Container &run, std::function<void()> onReplaced) {
                return run.listen(provider, std::move(onReplaced));
            },
            signal, std::move(changed));
    }

    /// The same for the instance of `family` under `key`; attaching again with another key leaves the last one.
    template<class K, class Signal>
    bool attach(QObject *item, const QString &tag, const Family<N, K> &family, const std::type_identity_t<K> &key,
        Signal signal, std::function<void()> changed)
    {
        return attachWith(
            item, tag,
            [&family, &key](Container &run, std::function<void()> onReplaced) {
                return run.listen(family, key, std::move(onReplaced));
            },
            signal, std::move(changed));
    }

    /// Stops following.
    void reset()
    {
        QObject::disconnect(m_connection);
        m_listener = Listener<N>();
    }

    /// The current notifier, or nullptr while not following.
    N *get() const { return m_listener.get(); }
    N *operator->() const { return get(); }
    /// The run serving the item once attached.
    Container *run() const { return m_run; }

private:
    template<class Listen, class Signal>
    bool attachWith(QObject *item, const QString &tag, Listen listen, Signal signal, std::function<void()> changed)
    {
        return async::guard(tag, [&] {
            reset();
            m_tag = tag;
            if (!m_run) {
                m_run = m_toldNoRun ? containerServing(item) : runServingItem(item, tag);
                m_toldNoRun = !m_run;
            }
            if (!m_run)
                return false;
            // The container tells listeners while it is still replacing: the new instance is taken up on the next
            // turn, and only while the item is still there.
            m_listener = listen(*m_run, [this, item = QPointer<QObject>(item), tag, signal, changed] {
                if (!item)
                    return;
                QMetaObject::invokeMethod(item,
                    async::guarded(tag,
                        [this, item, signal, changed] {
                            if (!item || !m_run)
                                return;
                            if (m_listener)
                                connectTo(item, signal, changed);
                            changed();
                        }),
                    Qt::QueuedConnection);
            });
            connectTo(item, signal, changed);
            return true;
        });
    }

    template<class Signal> void connectTo(QObject *item, Signal signal, const std::function<void()> &changed)
    {
        QObject::disconnect(m_connection);
        if (N *notifier = m_listener.get())
            m_connection = QObject::connect(notifier, signal, item, async::guarded(m_tag, changed));
    }

    QString m_tag;
    QPointer<Container> m_run;
    Listener<N> m_listener;
    QMetaObject::Connection m_connection;
    bool m_toldNoRun = false;
};

} // namespace tavoni::state
