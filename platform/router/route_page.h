#pragma once

#include "platform/async/future.h"
#include "platform/router/location.h"
#include "platform/router/route.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("platform/router/router.h")

namespace tavoni::router {

class Router;

/// One page on a router's stack: what it was made from, whether something lies over it, and whether it lets a
/// guarded pop take it away. A page view gets it as its `route` property.
///
/// The router owns a page while it is on the stack. Once popped, the page lives on only as long as a view still
/// refers to it (a view being taken down), so C++ code that keeps one holds a QPointer.
class RoutePage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the router")
    /// The route's name.
    Q_PROPERTY(QString name READ name CONSTANT)
    /// The whole location text, query included.
    Q_PROPERTY(QString location READ locationText CONSTANT)
    /// The decoded path parameters by name.
    Q_PROPERTY(QVariantMap params READ params CONSTANT)
    /// The decoded query values by key.
    Q_PROPERTY(QVariantMap query READ query CONSTANT)
    /// The value the caller handed to go or push; invalid when none.
    Q_PROPERTY(QVariant extra READ extra CONSTANT)
    /// The QML file this page is made from.
    Q_PROPERTY(QUrl view READ view CONSTANT)
    /// The router that made the page; null once the router is gone.
    Q_PROPERTY(tavoni::router::Router *router READ router CONSTANT)
    /// True while this page is the top of the stack.
    Q_PROPERTY(bool current READ isCurrent NOTIFY currentChanged)
    /// True while another page or a dialog lies over it.
    Q_PROPERTY(bool covered READ isCovered NOTIFY coveredChanged)
    /// Laid on top of another page, so it has a page to go back to; a page that started a stack has none.
    Q_PROPERTY(bool pushed READ pushed CONSTANT)
    /// While true, a guarded pop leaves this page where it is and tells it through `popBlocked`.
    Q_PROPERTY(bool blocksPop READ blocksPop WRITE setBlocksPop NOTIFY blocksPopChanged)

public:
    const Route &route() const { return m_route; }
    const Location &location() const { return m_location; }

    QString name() const { return m_route.name; }
    QString locationText() const { return m_location.toString(); }
    QVariantMap params() const { return m_params; }
    QVariantMap query() const { return m_location.queryMap(); }
    QVariant extra() const { return m_extra; }
    QUrl view() const { return m_route.view; }
    Router *router() const { return m_router; }
    bool isCurrent() const { return m_current; }
    bool isCovered() const { return m_covered; }
    bool pushed() const { return m_pushed; }
    bool blocksPop() const { return m_blocksPop; }
    void setBlocksPop(bool blocks);

    /// Completes when the page leaves the stack: with the value it was popped with, invalid otherwise.
    async::Future<QVariant> result() const { return m_result.future(); }

Q_SIGNALS:
    void currentChanged();
    void coveredChanged();
    void blocksPopChanged();
    /// A guarded pop or the user's back was refused because this page blocks it.
    void popBlocked();

private:
    friend class Router;
    RoutePage(
        Router *router, Route route, Location location, QVariantMap params, QVariant extra, bool covered, bool pushed);
    /// Returns whether the value changed.
    bool setCurrent(bool current);
    void finish(const QVariant &result) { m_result.setValue(result); }

    QPointer<Router> m_router;
    Route m_route;
    Location m_location;
    QVariantMap m_params;
    QVariant m_extra;
    bool m_current = true;
    bool m_covered = false;
    bool m_pushed = false;
    bool m_blocksPop = false;
    async::Promise<QVariant> m_result;
};

} // namespace tavoni::router
