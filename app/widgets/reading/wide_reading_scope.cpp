/*
 * Publishes the stored reading width mode to the items below a scope and derives column widths
 * from it. On completion the scope adopts the store's mode and then follows its changes; attached
 * objects look up the scope above them and turn its mode into a maximum width. A later mode change
 * captures the reading places first and restores them after the next frame.
 */
#include "app/widgets/reading/wide_reading_scope.h"

#include "app/theme/reading_stores.h"
#include "app/widgets/frame_scheduler.h"
#include "app/widgets/reading/reading_place_keeper.h"
#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"

#include <QtQml/qqml.h>

#include <limits>

namespace tavoni {

namespace {

const QString wideReadingScopeTag = QStringLiteral("[WideReadingScope] ");

} // namespace

double readingColumnMaxWidth(std::optional<ReadingWidthMode> mode)
{
    if (mode == ReadingWidthMode::readable)
        return readableColumnCap;
    // Without a scope above, or in any mode but readable, the column has no cap.
    return std::numeric_limits<double>::infinity();
}

double readingTextMaxWidth(double maxWidth)
{
    return maxWidth - readingTextInset;
}

double readingSideGutter(double maxWidth, double available)
{
    // A cap of 700 in 1000 available leaves 150 on each side; an infinite cap never passes the
    // comparison, so the gutter is 0.
    return available > maxWidth ? (available - maxWidth) / 2 : 0;
}

WideReadingScopeAttached::WideReadingScopeAttached(QObject *attachee)
    : InheritedScopeAttached(attachee, WideReadingScope::staticMetaObject)
{
    connect(this, &InheritedScopeAttached::valueChanged, this, &WideReadingScopeAttached::changed);
}

double WideReadingScopeAttached::maxWidth() const
{
    const auto *above = static_cast<const WideReadingScope *>(scope());
    return readingColumnMaxWidth(above ? std::optional(above->mode()) : std::nullopt);
}

WideReadingScope::WideReadingScope(QQuickItem *parent)
    : InheritedScope(parent)
{
    // The initial mode is published here because setMode returns early when the mode is unchanged.
    setValue(readingWidthModeName(m_mode));
}

void WideReadingScope::componentComplete()
{
    InheritedScope::componentComplete();
    async::guard(wideReadingScopeTag, [&] {
        // With no container serving this item, the scope stays at its default mode and follows no
        // store.
        state::Container *run = state::containerServing(this);
        if (!run)
            return;
        m_store = run->read(readingWidthStoreProvider);
        m_frames = run->read(frameSchedulerProvider)->get();
        // Adopted directly, before connecting, so the first mode does not go through the capture
        // and restore in followStore.
        setMode(m_store->current());
        connect(m_store, &ReadingWidthStore::changed, this,
            async::guarded(wideReadingScopeTag, this, &WideReadingScope::followStore));
    });
}

void WideReadingScope::followStore()
{
    if (!m_store || m_store->current() == m_mode)
        return;
    // Every paragraph below wraps to the new width in the next layout: the places are taken while the old layout
    // is still the one on screen, and given back once the frame with the new one has been drawn.
    std::vector<ReadingPlace> places = ReadingPlaceKeeper::capture(this);
    setMode(m_store->current());
    if (m_frames && !places.empty()) {
        // The callback can run after the scope is gone, hence the QPointer; without a scheduler
        // the mode still changes, but no places are restored.
        m_frames->afterNextFrame(this, [scope = QPointer<WideReadingScope>(this), places = std::move(places)] {
            if (scope)
                ReadingPlaceKeeper::restore(places);
        });
    }
}

void WideReadingScope::setMode(ReadingWidthMode mode)
{
    if (mode == m_mode)
        return;
    // Stored before both notifications, so handlers that read the mode back get the new one.
    m_mode = mode;
    setValue(readingWidthModeName(mode));
    Q_EMIT modeChanged();
}

WideReadingScopeAttached *WideReadingScope::of(QObject *item)
{
    // Passing true creates the attached object when the item has none yet.
    return qobject_cast<WideReadingScopeAttached *>(qmlAttachedPropertiesObject<WideReadingScope>(item, true));
}

WideReadingScopeAttached *WideReadingScope::qmlAttachedProperties(QObject *object)
{
    return new WideReadingScopeAttached(object);
}

} // namespace tavoni
