/*
 * Publishes a detail screen's chosen layout to the items inside it. setLayout() keeps the layout
 * twice: as the typed member, and as the value of the inherited scope, whose change tells the
 * attached readers. A reader gets its attached object through of(), finds the scope above it and
 * reads the typed member from there, getting nothing when no scope stands above.
 */
#include "app/views/detail/layout/detail_layout_scope.h"

#include "platform/async/guard.h"

#include <QtQml/qqml.h>

namespace tavoni {

namespace {

const QString detailLayoutScopeTag = QStringLiteral("[DetailLayoutScope] ");

} // namespace

DetailLayoutScopeAttached::DetailLayoutScopeAttached(QObject *attachee)
    : InheritedScopeAttached(attachee, DetailLayoutScope::staticMetaObject)
{
    connect(this, &InheritedScopeAttached::valueChanged, this, &DetailLayoutScopeAttached::changed);
}

std::optional<DetailLayout> DetailLayoutScopeAttached::layout() const
{
    const auto *above = static_cast<const DetailLayoutScope *>(scope());
    return above ? std::optional(above->layout()) : std::nullopt;
}

QVariant DetailLayoutScopeAttached::layoutValue() const
{
    const std::optional<DetailLayout> current = layout();
    return current ? QVariant::fromValue(*current) : QVariant();
}

DetailLayoutScope::DetailLayoutScope(QQuickItem *parent)
    : InheritedScope(parent)
{
    setValue(QVariant::fromValue(m_layout));
}

void DetailLayoutScope::setLayout(const DetailLayout &layout)
{
    async::guard(detailLayoutScopeTag, [&] {
        if (layout == m_layout)
            return;
        // The member is stored before the value is set, because a reader woken by the value change
        // reads the member through layout().
        m_layout = layout;
        setValue(QVariant::fromValue(m_layout));
        Q_EMIT layoutChanged();
    });
}

std::optional<DetailLayout> DetailLayoutScope::peekOf(QObject *item)
{
    return of(item)->layout();
}

bool DetailLayoutScope::keepsTabOnYoutubeSeekNow(QObject *item)
{
    return of(item)->inside();
}

DetailLayoutScopeAttached *DetailLayoutScope::of(QObject *item)
{
    // Passing true creates the attached object when the item has none yet.
    return qobject_cast<DetailLayoutScopeAttached *>(qmlAttachedPropertiesObject<DetailLayoutScope>(item, true));
}

DetailLayoutScopeAttached *DetailLayoutScope::qmlAttachedProperties(QObject *object)
{
    return new DetailLayoutScopeAttached(object);
}

} // namespace tavoni
