/*
 * Lets an item read a value from the nearest scope above it in the item tree. The attached object
 * walks up the parents, connects to whatever could change the result and walks again on each such
 * signal. A scope announces a new value through `valueChanged`, which leads to the same walk, so
 * resolve is the one place that updates the cached scope and value.
 */
#include "app/widgets/inherited_scope.h"

#include "platform/async/guard.h"

#include <QtQml/qqml.h>

namespace tavoni {

namespace {

const QString inheritedScopeTag = QStringLiteral("[InheritedScopeAttached] ");

} // namespace

InheritedScopeAttached::InheritedScopeAttached(QObject *attachee)
    : InheritedScopeAttached(attachee, InheritedScope::staticMetaObject)
{
}

InheritedScopeAttached::InheritedScopeAttached(QObject *attachee, const QMetaObject &kind)
    : QObject(attachee)
    , m_item(qobject_cast<QQuickItem *>(attachee))
    , m_kind(kind)
{
    // resolve casts to InheritedScope after checking only against `kind`, so `kind` must derive
    // from it.
    Q_ASSERT(kind.inherits(&InheritedScope::staticMetaObject));
    resolve();
}

InheritedScope *InheritedScopeAttached::scope() const
{
    return m_scope;
}

void InheritedScopeAttached::resolve()
{
    // Each walk connects afresh; without dropping the old connections, one change would run
    // resolve several times.
    for (const QMetaObject::Connection &connection : m_chain)
        disconnect(connection);
    m_chain.clear();

    InheritedScope *found = nullptr;
    if (m_item) {
        // Every item up to the scope can be moved, and each move may put another scope (or none) above.
        m_chain.push_back(connect(m_item, &QQuickItem::parentChanged, this,
            async::guarded(inheritedScopeTag, this, &InheritedScopeAttached::resolve)));
        for (QQuickItem *above = m_item->parentItem(); above && !found; above = above->parentItem()) {
            if (above->metaObject()->inherits(&m_kind))
                found = static_cast<InheritedScope *>(above);
            else
                m_chain.push_back(connect(above, &QQuickItem::parentChanged, this,
                    async::guarded(inheritedScopeTag, this, &InheritedScopeAttached::resolve)));
        }
    }
    // Parents above the found scope are not watched, since moving them leaves it the nearest.
    if (found) {
        m_chain.push_back(connect(found, &InheritedScope::valueChanged, this,
            async::guarded(inheritedScopeTag, this, &InheritedScopeAttached::resolve)));
        m_chain.push_back(connect(found, &QObject::destroyed, this,
            async::guarded(inheritedScopeTag, this, &InheritedScopeAttached::resolve)));
    }

    const QVariant value = found ? found->value() : QVariant();
    // Moving to another scope with an equal value still signals, because the scope itself differs.
    if (found == m_scope && value == m_value)
        return;
    m_scope = found;
    m_value = value;
    Q_EMIT valueChanged();
}

InheritedScope::InheritedScope(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void InheritedScope::setValue(const QVariant &value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

InheritedScopeAttached *InheritedScope::of(QObject *item)
{
    // Creates the attached object on first use; later calls for the same item return that one.
    return qobject_cast<InheritedScopeAttached *>(qmlAttachedPropertiesObject<InheritedScope>(item, true));
}

InheritedScopeAttached *InheritedScope::qmlAttachedProperties(QObject *object)
{
    return new InheritedScopeAttached(object);
}

} // namespace tavoni
