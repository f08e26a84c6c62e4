#pragma once

#include "app/widgets/scroll/scroll_anchor_registry.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Marks the item it is attached to as a place a screen can jump to: `ScrollAnchor.anchorId: section.id` with
/// `ScrollAnchor.registry: anchors`. The item stands in the registry under its id while it lives and both are set
/// (an undefined id marks nothing); it moves to the new pair when either changes.
class ScrollAnchor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ScrollAnchor is attached to the item it marks")
    QML_ATTACHED(tavoni::ScrollAnchor)
    /// Any value; anchors are matched by equal ids.
    Q_PROPERTY(QVariant anchorId READ anchorId WRITE setAnchorId NOTIFY anchorIdChanged)
    Q_PROPERTY(tavoni::ScrollAnchorRegistry *registry READ registry WRITE setRegistry NOTIFY registryChanged)

public:
    explicit ScrollAnchor(QObject *attachee);
    ~ScrollAnchor() override;

    QVariant anchorId() const { return m_id; }
    void setAnchorId(const QVariant &id);
    ScrollAnchorRegistry *registry() const { return m_registry; }
    void setRegistry(ScrollAnchorRegistry *registry);

    /// The marked item; null once it is being destroyed or when the anchor is attached to something else.
    QQuickItem *item() const { return m_item; }

    /// The anchor of `item`, made on first use.
    static ScrollAnchor *of(QObject *item);
    static ScrollAnchor *qmlAttachedProperties(QObject *object);

Q_SIGNALS:
    void anchorIdChanged();
    void registryChanged();

private:
    void leave();
    void stand();

    QPointer<QQuickItem> m_item;
    QVariant m_id;
    QPointer<ScrollAnchorRegistry> m_registry;
    /// The pair the anchor stands under, so it leaves exactly that one.
    QVariant m_standingId;
    QPointer<ScrollAnchorRegistry> m_standingIn;
};

} // namespace tavoni
