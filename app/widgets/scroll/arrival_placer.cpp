/*
 * Scrolls a list until a given anchor sits near its top, trying again while the anchor cannot be
 * measured. `place` tries `settle` at once, then jumps an attached indexed list and tries a frame
 * later; failing that, `hold` parks the id and callback until a registration of that id schedules
 * another try. `m_generation` ties the steps together: a new placement or a cancel raises it, and
 * a deferred step that captured an older number does nothing. Deferred steps go through
 * `afterFrame`, which also drops them once the placer is destroyed or disposed.
 */
#include "app/widgets/scroll/arrival_placer.h"

#include "app/widgets/positioned_list_controller.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString arrivalPlacerTag = QStringLiteral("[arrival] ");

} // namespace

ArrivalPlacer::ArrivalPlacer(QObject *parent)
    : QObject(parent)
{
}

ArrivalPlacer::ArrivalPlacer(
    ScrollAnchorRegistry *registry, FrameScheduler *frames, QQuickItem *frameItem, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_frames(frames)
    , m_frameItem(frameItem)
{
    listen();
}

ArrivalPlacer::~ArrivalPlacer()
{
    dispose();
}

void ArrivalPlacer::componentComplete()
{
    async::guard(arrivalPlacerTag, [&] {
        // Only what is still unset is filled in, so a frame item or scheduler given to the
        // constructor wins.
        if (!m_frameItem)
            m_frameItem = qobject_cast<QQuickItem *>(parent());
        if (!m_frames) {
            if (state::Container *run = state::containerServing(this))
                m_frames = run->read(frameSchedulerProvider)->get();
        }
    });
}

void ArrivalPlacer::setRegistry(ScrollAnchorRegistry *registry)
{
    async::guard(arrivalPlacerTag, [&] {
        if (registry == m_registry)
            return;
        // The listener number belongs to the old registry, so it is withdrawn before the pointer
        // changes.
        stopListening();
        cancelPending();
        m_registry = registry;
        if (!m_disposed)
            listen();
        Q_EMIT registryChanged();
    });
}

void ArrivalPlacer::listen()
{
    if (!m_registry)
        return;
    m_listener = m_registry->addRegisterListener([this](const QVariant &id) { onRegistered(id); });
}

void ArrivalPlacer::stopListening()
{
    if (m_registry && m_listener)
        m_registry->removeRegisterListener(m_listener);
    m_listener = 0;
}

bool ArrivalPlacer::settle(const QVariant &id)
{
    const std::optional<ScrollAnchorGeometry> geometry = m_registry ? m_registry->measure(id) : std::nullopt;
    if (!geometry)
        return false;
    const double height = geometry->viewportHeight;
    // With a visible height of 800 the settled band runs from 0 to 280: a top at 200 stays, while
    // one at 400 or -10 is aimed at the line at 96.
    if (geometry->anchorTop >= 0 && geometry->anchorTop <= kSettledBand * height)
        return true;
    const double target = geometry->targetFor(kArrivalLine * height);
    QQuickItem *flickable = geometry->position.flickable;
    if (flickable && target != geometry->position.pixels) {
        // A fling still running would carry the list on past the place.
        QMetaObject::invokeMethod(flickable, "cancelFlick");
        flickable->setProperty("contentY", target);
    }
    return true;
}

void ArrivalPlacer::place(const QVariant &id, std::function<void()> onArrived, std::optional<IndexedJump> jump)
{
    if (m_disposed)
        return;
    const int token = ++m_generation;
    m_pendingId.reset();
    m_pendingArrived = nullptr;

    if (settle(id)) {
        if (onArrived)
            onArrived();
        return;
    }
    if (!jump || !jump->list || !jump->list->attached()) {
        hold(id, std::move(onArrived));
        return;
    }
    jump->list->jumpTo(jump->index, kItemAlignment);
    // The rows around the index are built and laid out by the next frame.
    afterFrame([this, token, id, onArrived = std::move(onArrived)]() mutable {
        if (m_generation != token)
            return;
        if (settle(id)) {
            if (onArrived)
                onArrived();
        } else {
            hold(id, std::move(onArrived));
        }
    });
}

void ArrivalPlacer::place(
    const QVariant &id, const QJSValue &onArrived, const QVariant &index, PositionedListController *list)
{
    async::guard(arrivalPlacerTag, [&] {
        std::function<void()> arrived;
        if (onArrived.isCallable()) {
            arrived = [onArrived] {
                const QJSValue result = onArrived.call();
                if (result.isError())
                    log::write(QStringLiteral("[arrival] ") + result.toString());
            };
        }
        std::optional<IndexedJump> jump;
        // From QML an undefined index arrives invalid and a null one as null; both skip the jump,
        // while row 0 still counts.
        if (list && index.isValid() && !index.isNull())
            jump = IndexedJump { index.toInt(), list };
        place(id, std::move(arrived), jump);
    });
}

void ArrivalPlacer::hold(const QVariant &id, std::function<void()> onArrived)
{
    m_pendingId = id;
    m_pendingArrived = std::move(onArrived);
    // Built but not laid out yet: no later registration would come to wake the placement.
    if (m_registry && m_registry->isRegistered(id))
        tryPendingAfterFrame();
}

void ArrivalPlacer::tryPendingAfterFrame()
{
    const int token = m_generation;
    const std::optional<QVariant> noted = m_pendingId;
    afterFrame([this, token, noted] {
        // Two registrations before the next frame queue two steps with the same number; the first
        // to arrive empties the pending id, so the second stops and the callback runs once.
        if (m_generation != token || !m_pendingId || m_pendingId != noted)
            return;
        if (!settle(*m_pendingId))
            return; // Still not laid out: the next registration of the id tries again.
        // Moved out and cleared before the call, so that a callback which starts another placement
        // does not have it wiped afterwards.
        std::function<void()> arrived = std::move(m_pendingArrived);
        m_pendingId.reset();
        m_pendingArrived = nullptr;
        if (arrived)
            arrived();
    });
}

void ArrivalPlacer::onRegistered(const QVariant &id)
{
    if (m_pendingId && *m_pendingId == id)
        tryPendingAfterFrame();
}

void ArrivalPlacer::afterFrame(std::function<void()> step)
{
    FrameScheduler *frames = m_frames ? m_frames : &m_windowFrames;
    frames->afterNextFrame(m_frameItem, [self = QPointer<ArrivalPlacer>(this), step = std::move(step)] {
        if (self && !self->m_disposed)
            step();
    });
}

void ArrivalPlacer::cancelPending()
{
    async::guard(arrivalPlacerTag, [&] {
        // Raising the number also stops the step waiting after an indexed jump, which is not
        // recorded in the pending id.
        ++m_generation;
        m_pendingId.reset();
        m_pendingArrived = nullptr;
    });
}

void ArrivalPlacer::dispose()
{
    async::guard(arrivalPlacerTag, [&] {
        // Set first and never unset; a second run, as when the destructor follows an explicit
        // call, finds no listener to remove.
        m_disposed = true;
        cancelPending();
        stopListening();
    });
}

} // namespace tavoni
