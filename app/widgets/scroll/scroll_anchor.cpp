/*
 * Keeps the attached item registered under at most one id in one registry: each setter stores the
 * new value, leaves the old pair, stands under the new one and signals last.
 */
#include "app/widgets/scroll/scroll_anchor.h"

#include "app/widgets/scroll/scroll_anchor_registry.h"
#include "platform/async/guard.h"

#include <QtQml/qqml.h>

namespace tavoni {

namespace {

const QString scrollAnchorTag = QStringLiteral("[ScrollAnchor] ");

} // namespace

ScrollAnchor::ScrollAnchor(QObject *attachee)
    : QObject(attachee)
    , m_item(qobject_cast<QQuickItem *>(attachee))
{
}

ScrollAnchor::~ScrollAnchor()
{
    leave();
}

void ScrollAnchor::setAnchorId(const QVariant &id)
{
    async::guard(scrollAnchorTag, [&] {
        // Ids are equal by value: a binding that hands the same id again moves nothing.
        if (id == m_id)
            return;
        m_id = id;
        leave();
        stand();
        Q_EMIT anchorIdChanged();
    });
}

void ScrollAnchor::setRegistry(ScrollAnchorRegistry *registry)
{
    async::guard(scrollAnchorTag, [&] {
        if (registry == m_registry)
            return;
        m_registry = registry;
        leave();
        stand();
        Q_EMIT registryChanged();
    });
}

// Works from the remembered pair, because m_id or m_registry already holds the new value when a
// setter calls this. Clearing the pair makes a repeated call do nothing.
void ScrollAnchor::leave()
{
    if (m_standingIn)
        m_standingIn->unregisterAnchor(m_standingId, this);
    m_standingIn = nullptr;
    m_standingId = QVariant();
}

void ScrollAnchor::stand()
{
    // With only one half set the anchor stays unregistered until the other setter runs.
    if (!m_registry || !m_id.isValid())
        return;
    // Recorded before registering, since registerAnchor runs its listeners at once and one that
    // changes the id needs leave() to find this pair.
    m_standingIn = m_registry;
    m_standingId = m_id;
    m_registry->registerAnchor(m_id, this);
}

ScrollAnchor *ScrollAnchor::of(QObject *item)
{
    return qobject_cast<ScrollAnchor *>(qmlAttachedPropertiesObject<ScrollAnchor>(item, true));
}

ScrollAnchor *ScrollAnchor::qmlAttachedProperties(QObject *object)
{
    return new ScrollAnchor(object);
}

} // namespace tavoni
