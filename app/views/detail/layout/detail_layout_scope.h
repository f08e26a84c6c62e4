#pragma once

#include "app/views/detail/layout/detail_layout.h"
#include "app/widgets/inherited_scope.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// What an item reads from the nearest `DetailLayoutScope` above it, as `DetailLayoutScope.layout`: the screen's
/// layout, or null outside a lecture or book screen. Bindings to it re-evaluate only when the layout changes.
class DetailLayoutScopeAttached : public tavoni::InheritedScopeAttached
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariant layout READ layoutValue NOTIFY changed)
    /// Inside a detail screen a play-from-here on a YouTube lecture leaves the reading tab where it is.
    Q_PROPERTY(bool keepsTabOnYoutubeSeekNow READ inside NOTIFY changed)

public:
    explicit DetailLayoutScopeAttached(QObject *attachee);

    bool inside() const { return scope() != nullptr; }
    std::optional<DetailLayout> layout() const;
    QVariant layoutValue() const;

Q_SIGNALS:
    void changed();
};

/// Placed by the lecture and book screens around their whole content: hands the layout chosen at the last build to
/// the table of contents, the menus and the tab bodies below.
class DetailLayoutScope : public tavoni::InheritedScope
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavoni::DetailLayoutScopeAttached)
    Q_PROPERTY(tavoni::DetailLayout layout READ layout WRITE setLayout NOTIFY layoutChanged)

public:
    explicit DetailLayoutScope(QQuickItem *parent = nullptr);

    DetailLayout layout() const { return m_layout; }
    /// Tells the readers only when shape, body width or pane width differ.
    void setLayout(const DetailLayout &layout);

    /// The layout of the scope nearest above `item`, or none outside a detail screen. C++ has no dependency to
    /// register, so this is also the peek of callers that must not rebuild on a change.
    static std::optional<DetailLayout> peekOf(QObject *item);
    /// True inside a detail screen.
    static bool keepsTabOnYoutubeSeekNow(QObject *item);

    static DetailLayoutScopeAttached *of(QObject *item);
    static DetailLayoutScopeAttached *qmlAttachedProperties(QObject *object);

Q_SIGNALS:
    void layoutChanged();

private:
    DetailLayout m_layout;
};

} // namespace tavoni
