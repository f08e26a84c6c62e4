#include "app/widgets/scroll/scroll_anchor_registry.h"

#include "app/widgets/scroll/scroll_anchor.h"
#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString scrollAnchorRegistryTag = QStringLiteral("[ScrollAnchor] ");

// QQuickFlickable::HorizontalFlick: a list running sideways (a row of chips, a wide table) lies across the reading
// direction, so an anchor inside it is measured against the list that scrolls vertically around it.
constexpr int kHorizontalOnly = 0x1;

double number(const QQuickItem *item, const char *property)
{
    return item->property(property).toDouble();
}

QQuickItem *nearestVerticalFlickable(const QQuickItem *item)
{
    for (QQuickItem *above = item->parentItem(); above; above = above->parentItem()) {
        if (above->inherits("QQuickFlickable") && above->property("flickableDirection").toInt() != kHorizontalOnly)
            return above;
    }
    return nullptr;
}

} // namespace

double ScrollAnchorGeometry::targetFor(double wanted) const
{
    return std::clamp(
        position.pixels + (anchorTop - wanted), position.minExtent, std::max(position.minExtent, position.maxExtent));
}

ScrollAnchorRegistry::ScrollAnchorRegistry(QObject *parent)
    : QObject(parent)
{
}

ScrollAnchorRegistry::~ScrollAnchorRegistry() = default;

void ScrollAnchorRegistry::registerAnchor(const QVariant &id, ScrollAnchor *anchor)
{
    auto entry = std::find_if(m_anchors.begin(), m_anchors.end(), [&](const Entry &e) { return e.id == id; });
    if (entry == m_anchors.end())
        entry = m_anchors.insert(m_anchors.end(), Entry { id, {} });
    entry->anchors.emplace_back(anchor);

    // A listener may remove itself (a placement that has arrived), which must not disturb this walk.
    const std::vector<Listener> listeners = m_listeners;
    for (const Listener &listener : listeners)
        listener.listen(id);
}

void ScrollAnchorRegistry::unregisterAnchor(const QVariant &id, ScrollAnchor *anchor)
{
    auto entry = std::find_if(m_anchors.begin(), m_anchors.end(), [&](const Entry &e) { return e.id == id; });
    if (entry == m_anchors.end())
        return;
    std::erase_if(entry->anchors, [anchor](const QPointer<ScrollAnchor> &standing) { return standing == anchor; });
    if (entry->anchors.empty())
        m_anchors.erase(entry);
}

const ScrollAnchorRegistry::Entry *ScrollAnchorRegistry::entryOf(const QVariant &id) const
{
    const auto entry = std::find_if(m_anchors.begin(), m_anchors.end(), [&](const Entry &e) { return e.id == id; });
    return entry == m_anchors.end() ? nullptr : &*entry;
}

bool ScrollAnchorRegistry::isRegistered(const QVariant &id) const
{
    return async::guard(scrollAnchorRegistryTag, [&] { return entryOf(id) != nullptr; });
}

std::optional<ScrollAnchorGeometry> ScrollAnchorRegistry::measure(const QVariant &id) const
{
    const Entry *entry = entryOf(id);
    if (!entry)
        return std::nullopt;
    for (const QPointer<ScrollAnchor> &anchor : entry->anchors) {
        const QQuickItem *item = anchor ? anchor->item() : nullptr;
        // A row the list has let go of leaves the window at once but is deleted only later, while its successor
        // already stands under the same id.
        if (!item || !item->window())
            continue;
        QQuickItem *flickable = nearestVerticalFlickable(item);
        if (!flickable)
            continue;
        const double height = flickable->height();
        const double origin = number(flickable, "originY");
        ScrollPosition position { flickable, number(flickable, "contentY"), origin - number(flickable, "topMargin"),
            origin + number(flickable, "contentHeight") + number(flickable, "bottomMargin") - height };
        return ScrollAnchorGeometry { position, item->mapToItem(flickable, QPointF(0, 0)).y(), height };
    }
    return std::nullopt;
}

int ScrollAnchorRegistry::addRegisterListener(RegisterListener listener)
{
    const int handle = m_nextHandle++;
    m_listeners.push_back({ handle, std::move(listener) });
    return handle;
}

void ScrollAnchorRegistry::removeRegisterListener(int handle)
{
    std::erase_if(m_listeners, [handle](const Listener &listener) { return listener.handle == handle; });
}

} // namespace tavoni
