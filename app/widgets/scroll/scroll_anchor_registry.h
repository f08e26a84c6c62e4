#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tavoni {

class ScrollAnchor;

/// Where a scrollable list stands: its Flickable and the content offset (`contentY`) with the range the offset may
/// take, in logical pixels.
struct ScrollPosition
{
    QPointer<QQuickItem> flickable;
    double pixels = 0;
    double minExtent = 0;
    double maxExtent = 0;
};

/// Where an anchor sits in its list's box, as measured: `anchorTop` is the anchor's top edge below the top edge of
/// the Flickable's own box (negative when scrolled past), `viewportHeight` that box's height; logical pixels.
struct ScrollAnchorGeometry
{
    ScrollPosition position;
    double anchorTop = 0;
    double viewportHeight = 0;

    /// The content offset that puts the anchor's top `wanted` pixels below the box's top, as near as the list's
    /// ends allow.
    double targetFor(double wanted) const;
};

/// The anchors of one screen by their ids, so the screen can find a place in long reading content and bring it into
/// view. Ids are compared by value; several anchors may share an id for a moment (an old and a new row while a list
/// rebuilds), the first registered one being measured first.
class ScrollAnchorRegistry : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using RegisterListener = std::function<void(const QVariant &id)>;

    explicit ScrollAnchorRegistry(QObject *parent = nullptr);
    ~ScrollAnchorRegistry() override;

    /// Used by the anchors while they stand under `id`; every register listener hears of the registration.
    void registerAnchor(const QVariant &id, ScrollAnchor *anchor);
    void unregisterAnchor(const QVariant &id, ScrollAnchor *anchor);

    /// An anchor stands under `id`.
    Q_INVOKABLE bool isRegistered(const QVariant &id) const;
    /// The first anchor under `id` that is shown in a window inside a vertical Flickable, measured against the
    /// nearest such Flickable above it; none while no anchor of the id is laid out.
    std::optional<ScrollAnchorGeometry> measure(const QVariant &id) const;

    /// Tells `listener` the id of every later registration; the handle removes it. A listener may remove itself
    /// while it is told.
    int addRegisterListener(RegisterListener listener);
    void removeRegisterListener(int handle);

private:
    struct Entry
    {
        QVariant id;
        std::vector<QPointer<ScrollAnchor>> anchors;
    };
    struct Listener
    {
        int handle;
        RegisterListener listen;
    };

    const Entry *entryOf(const QVariant &id) const;

    std::vector<Entry> m_anchors;
    std::vector<Listener> m_listeners;
    int m_nextHandle = 1;
};

} // namespace tavoni
