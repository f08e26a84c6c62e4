/*
 * Keeps at most one bar on screen and a queue behind it. `show` replaces the current bar at once,
 * while `leave` closes it, lets listeners react and then brings on the next queued bar if the
 * place is still free. Each shown bar gets its own id, which timers and controllers compare, so a
 * late one cannot close a newer bar.
 */
#include "app/shell/snack_bar_host.h"
#include "platform/async/guard.h"
#include "platform/state/ref.h"

#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString snackBarHostTag = QStringLiteral("[SnackBar] ");

} // namespace

void SnackBarController::close() const
{
    // The pointer turns null when the host is destroyed, so a controller may outlive its host.
    if (m_host)
        m_host->closeIfCurrent(m_id, SnackBarClosedReason::hide);
}

SnackBarHost::SnackBarHost(QObject *parent)
    : QObject(parent)
{
}

SnackBarHost::~SnackBarHost()
{
    // The timer's callback holds a raw `this`, so it must not fire after the host is gone.
    if (m_current && m_current->timer)
        async::timers().cancel(m_current->timer);
}

SnackBarHost *SnackBarHost::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, snackBarHostProvider);
}

SnackBarHost *SnackBarHost::of(const QObject *context)
{
    state::Container *container = state::containerServing(context);
    return container ? container->read(snackBarHostProvider) : nullptr;
}

SnackBarController SnackBarHost::show(Bar bar)
{
    // `closeCurrent` and not `leave`: the latter would put a queued bar on screen just before this
    // one replaced it.
    closeCurrent(SnackBarClosedReason::hide);
    // If A gets id 1 and B then replaces it with id 2, closing through A's controller compares 1
    // with 2 and leaves B alone.
    const quint64 id = m_nextId++;
    // Without a label there is no action to press, so nothing would ever take a lasting bar away.
    if (bar.actionLabel && bar.actionLabel->isEmpty())
        bar.actionLabel.reset();
    const bool lasting = bar.actionLabel.has_value();
    m_current.emplace(Shown { id, std::move(bar), {}, 0 });
    if (!lasting) {
        m_current->timer = async::timers().start(
            m_current->bar.duration, [this, id] { closeIfCurrent(id, SnackBarClosedReason::timeout); });
    }
    // Made before the signal, because a listener may close this bar or show another, and
    // `m_current` would then no longer be this one.
    SnackBarController controller(this, id, m_current->closed.future());
    Q_EMIT barChanged();
    return controller;
}

void SnackBarHost::enqueue(Bar bar)
{
    // The queue counts even with no bar on screen: while listeners are told of a close `m_current`
    // is empty, and a bar enqueued then must not overtake those waiting.
    if (m_current || !m_queued.isEmpty()) {
        m_queued.append(std::move(bar));
        return;
    }
    show(std::move(bar));
}

void SnackBarHost::pressAction()
{
    async::guard(snackBarHostTag, [this] {
        if (!m_current || !m_current->bar.actionLabel)
            return;
        // Copied first because `leave` destroys the bar. It runs last, so a bar the callback shows
        // replaces any queued one that has just come on.
        std::function<void()> onAction = m_current->bar.onAction;
        leave(SnackBarClosedReason::action);
        if (onAction)
            onAction();
    });
}

void SnackBarHost::dismiss()
{
    async::guard(snackBarHostTag, [this] { leave(SnackBarClosedReason::dismiss); });
}

void SnackBarHost::setCoveredHeight(double height)
{
    // `qFuzzyCompare` compares relative to the values and is of no use near 0, hence the added 1:
    // heights 0 and 0 are compared as 1 and 1.
    if (qFuzzyCompare(height + 1, m_coveredHeight + 1))
        return;
    m_coveredHeight = height;
    Q_EMIT coveredHeightChanged();
}

void SnackBarHost::closeCurrent(SnackBarClosedReason reason)
{
    if (!m_current)
        return;
    // The bar is moved out and the place emptied before anyone is told, so listeners see no
    // visible bar and a nested close finds nothing to close twice.
    Shown shown = std::move(*m_current);
    m_current.reset();
    if (shown.timer)
        async::timers().cancel(shown.timer);
    Q_EMIT barChanged();
    shown.closed.setValue(reason);
}

void SnackBarHost::closeIfCurrent(quint64 id, SnackBarClosedReason reason)
{
    if (m_current && m_current->id == id)
        leave(reason);
}

void SnackBarHost::leave(SnackBarClosedReason reason)
{
    closeCurrent(reason);
    // A bar shown by whoever was told of the close goes first; the queue waits for it in turn.
    if (!m_current && !m_queued.isEmpty())
        show(m_queued.takeFirst());
}

const state::Provider<SnackBarHost> snackBarHostProvider { QStringLiteral("snackBarHost"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new SnackBarHost(nullptr); } };

} // namespace tavoni
