#pragma once

#include "platform/async/future.h"
#include "platform/router/dialog_cover.h"
#include "platform/router/location.h"
#include "platform/router/route.h"
#include "platform/router/route_page.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavoni::router {

/// Decides, for a location about to be shown, where to go instead; none to show it. It sees every location the
/// router is asked for, also those no route matches, and must not throw.
using Redirect = std::function<std::optional<QString>(const Location &location)>;

/// What a router is made from.
struct RouterConfig
{
    /// All routes at the top level; the first whose pattern fits a path wins.
    QList<Route> routes;
    /// The page for a location no route fits, and for one whose redirects never settle.
    Route notFound;
    QString initialLocation = QStringLiteral("/");
    /// Where `popOrGoHome` goes when there is nothing to pop.
    QString homeLocation = QStringLiteral("/");
    Redirect redirect;
    /// How many redirects in a row one navigation may take.
    int redirectLimit = 5;
};

/// A stack of pages addressed by path locations, with redirects, driven by the code and shown by a view.
///
/// - `go` replaces the whole stack with one page; `push` lays a page on top and hands back a future of the value
///   it is popped with. Pages that leave the stack any other way complete their future with an invalid value.
/// - Every location asked for passes the redirect first, up to `redirectLimit` redirects in a row (a redirect to
///   the location already asked for ends the chain); a chain that goes on longer shows the not-found page.
/// - `refresh` runs the redirect again for the current location and goes where it says, if anywhere.
/// - A page below the top, and the top page while a dialog holds a cover, is covered; the router reports each
///   change on the page and through `pageCovered` / `pageUncovered`.
/// - A view mirrors the stack from `pagePushed`, `pagePopped` and `stackReset`, and says it is on screen with
///   `attachView`.
class Router : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a router is made by the app")
    /// The location of the top page.
    Q_PROPERTY(QString location READ locationText NOTIFY locationChanged)
    /// The stack, bottom first.
    Q_PROPERTY(QList<tavoni::router::RoutePage *> pages READ pages NOTIFY locationChanged)
    /// True while a view shows the stack.
    Q_PROPERTY(bool viewAttached READ viewAttached NOTIFY viewAttachedChanged)

public:
    /// Starts at the configured initial location, redirects applied.
    explicit Router(RouterConfig config, QObject *parent = nullptr);
    ~Router() override;

    Q_INVOKABLE void go(const QString &location, const QVariant &extra = QVariant());
    async::Future<QVariant> push(const QString &location, const QVariant &extra = QVariant());
    /// `push` for views, which cannot await its result.
    Q_INVOKABLE void pushPage(const QString &location, const QVariant &extra = QVariant());

    /// True when there is a page below the top.
    Q_INVOKABLE bool canPop() const { return m_stack.size() > 1; }
    /// Takes the top page away whatever it says; false when it is the only one.
    Q_INVOKABLE bool pop(const QVariant &result = QVariant());
    /// Like `pop`, but a top page that blocks pops stays (and hears `popBlocked`).
    Q_INVOKABLE bool maybePop(const QVariant &result = QVariant());
    /// Pops when it can, else goes to the home location.
    Q_INVOKABLE void popOrGoHome();
    /// The user's back key or button: a top page that blocks pops hears `popBlocked`, the only page included (it
    /// may have something of its own to close); any other top page is popped when it can be. While a dialog covers
    /// the top page nothing happens, the dialog answers the key itself. True when a page heard it or left.
    Q_INVOKABLE bool back();
    Q_INVOKABLE void refresh();

    /// Covers the top page until the handle is released.
    DialogCover coverWithDialog();
    /// The same for views: a token for `endDialog`.
    Q_INVOKABLE int beginDialog();
    Q_INVOKABLE void endDialog(int token);

    Q_INVOKABLE void attachView();
    Q_INVOKABLE void detachView();
    bool viewAttached() const { return m_views > 0; }

    Location location() const;
    QString locationText() const { return location().toString(); }
    RoutePage *top() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    QList<RoutePage *> pages() const { return m_stack; }

Q_SIGNALS:
    void pagePushed(tavoni::router::RoutePage *page);
    void pagePopped(tavoni::router::RoutePage *page);
    /// The stack was replaced as a whole; read `pages`.
    void stackReset();
    void locationChanged();
    void pageCovered(tavoni::router::RoutePage *page);
    void pageUncovered(tavoni::router::RoutePage *page);
    void viewAttachedChanged();

private:
    struct Target
    {
        Location location;
        Route route;
        QVariantMap params;
    };

    Target resolve(const QString &asked) const;
    RoutePage *makePage(const Target &target, const QVariant &extra, bool pushed);
    void replaceStack(const Target &target, const QVariant &extra);
    void updateCoverage();
    void retire(RoutePage *page, const QVariant &result);

    RouterConfig m_config;
    QList<RoutePage *> m_stack;
    QSet<int> m_dialogs;
    int m_nextDialog = 1;
    int m_views = 0;
};

} // namespace tavoni::router
