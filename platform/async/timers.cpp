#include "platform/async/timers.h"

#include "platform/async/guard.h"

#include <QCoreApplication>
#include <QTimer>

#include <climits>
#include <unordered_map>

namespace tavoni::async {

struct QtTimers::Private
{
    struct Pending
    {
        QTimer *timer = nullptr;
        qint64 remainingMs = 0;
        std::function<void()> callback;
    };
    std::unordered_map<Id, Pending> pending;
    Id nextId = 1;

    // QTimer takes an int of milliseconds; longer waits are served in slices.
    static int slice(qint64 ms) { return int(std::min<qint64>(ms, INT_MAX)); }

    void fired(Id id)
    {
        auto it = pending.find(id);
        if (it == pending.end())
            return;
        Pending &p = it->second;
        if (p.remainingMs > 0) {
            const int next = slice(p.remainingMs);
            p.remainingMs -= next;
            p.timer->start(next);
            return;
        }
        // The callback may start or cancel timers, so it leaves the table before it runs.
        std::function<void()> callback = std::move(p.callback);
        p.timer->deleteLater();
        pending.erase(it);
        callback();
    }
};

QtTimers::QtTimers()
    : d(std::make_unique<Private>())
{
}

QtTimers::~QtTimers()
{
    // After the application object is gone there is no loop to delete them on; the process is ending anyway.
    if (!QCoreApplication::instance())
        return;
    for (auto &[id, p] : d->pending)
        p.timer->deleteLater();
}

Timers::Id QtTimers::start(Micros delay, std::function<void()> callback)
{
    const Id id = d->nextId++;
    // Rounded up: a timer must never fire before its delay has passed.
    const qint64 ms = delay.count() <= 0 ? 0 : (delay.count() + 999) / 1000;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, guarded(QStringLiteral("[timer] "), [this, id] { d->fired(id); }));
    const int first = Private::slice(ms);
    d->pending.emplace(id, Private::Pending { timer, ms - first, std::move(callback) });
    timer->start(first);
    return id;
}

void QtTimers::cancel(Id id)
{
    auto it = d->pending.find(id);
    if (it == d->pending.end())
        return;
    it->second.timer->stop();
    it->second.timer->deleteLater();
    d->pending.erase(it);
}

namespace {

Timers *installed = nullptr;

QtTimers &realTimers()
{
    // Made on first use so that its timers belong to the thread that runs the event loop.
    static QtTimers real;
    return real;
}

// Remembers which source started each timer: a test installs another source while timers are pending, and two
// sources hand out the same ids, so a cancel sent to whatever is installed now would stop someone else's timer.
class RoutedTimers final : public Timers
{
public:
    Id start(Micros delay, std::function<void()> callback) override
    {
        Timers &source = installed ? *installed : realTimers();
        const Id id = m_nextId++;
        const Id sourceId = source.start(delay, [this, id, callback = std::move(callback)] {
            m_routes.erase(id);
            callback();
        });
        m_routes.emplace(id, Route { &source, source.lifetime(), sourceId });
        return id;
    }

    void cancel(Id id) override
    {
        const auto it = m_routes.find(id);
        if (it == m_routes.end())
            return;
        const Route route = it->second;
        m_routes.erase(it);
        if (!route.alive.expired())
            route.source->cancel(route.sourceId);
    }

    /// Drops the timers of sources that are gone: they can neither fire nor be cancelled any more.
    void forgetGoneSources()
    {
        std::erase_if(m_routes, [](const auto &entry) { return entry.second.alive.expired(); });
    }

private:
    struct Route
    {
        Timers *source;
        std::weak_ptr<const void> alive;
        Id sourceId;
    };
    std::unordered_map<Id, Route> m_routes;
    Id m_nextId = 1;
};

RoutedTimers &routedTimers()
{
    static RoutedTimers routed;
    return routed;
}

} // namespace

Timers &timers()
{
    return routedTimers();
}

void setTimers(Timers *t)
{
    installed = t;
    routedTimers().forgetGoneSources();
}

} // namespace tavoni::async
