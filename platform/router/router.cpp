/*
 * Turns requested locations into pages and keeps those pages as a stack. A request passes through
 * resolve, which follows redirects and picks a route, and makePage builds the page that is then
 * appended or swapped in for the whole stack. m_stack changes before its signals go out, because a
 * listener may navigate from inside one. A page taken off the stack ends in retire, which
 * completes its result and gives up ownership.
 */
#include "platform/router/router.h"

#include "platform/async/guard.h"
#include "platform/log/log.h"

#include <QJSEngine>

namespace tavoni::router {

namespace {

const QString routerTag = QStringLiteral("[router] ");

} // namespace

Router::Router(RouterConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    const Target start = resolve(m_config.initialLocation);
    // From here on the stack holds at least one page: pop refuses the last one and replaceStack
    // swaps in a list of one. back, refresh and location rely on this when they use top() without
    // a null check.
    m_stack.append(makePage(start, QVariant(), false));
}

Router::~Router()
{
    // Whoever still awaits a page must not wait for ever.
    for (RoutePage *page : std::as_const(m_stack))
        page->finish(QVariant());
}

Router::Target Router::resolve(const QString &asked) const
{
    Location location = Location::parse(asked);
    for (int redirects = 0; m_config.redirect; ++redirects) {
        const std::optional<QString> next = m_config.redirect(location);
        if (!next)
            break;
        const Location nextLocation = Location::parse(*next);
        if (nextLocation == location)
            break;
        // With a limit of 5, the counter is 0 to 4 for the five redirects taken; a sixth differing
        // answer finds it at 5 and ends here.
        if (redirects == m_config.redirectLimit) {
            // The path only: a query may carry a code or a token.
            log::write(QStringLiteral("[router] 리다이렉트가 %1번을 넘어 멈췄어요: %2")
                           .arg(m_config.redirectLimit)
                           .arg(Location::parse(asked).path()));
            return Target { Location::parse(asked), m_config.notFound, {} };
        }
        location = nextLocation;
    }
    for (const Route &route : m_config.routes) {
        if (std::optional<QVariantMap> params = matchPattern(route.pattern, location.path()))
            return Target { location, route, *params };
    }
    return Target { location, m_config.notFound, {} };
}

RoutePage *Router::makePage(const Target &target, const QVariant &extra, bool pushed)
{
    // Dialogs may already be open, so the page starts with the covered state updateCoverage would
    // give a top page. replaceStack relies on this, as it does not call updateCoverage.
    return new RoutePage(this, target.route, target.location, target.params, extra, !m_dialogs.isEmpty(), pushed);
}

void Router::go(const QString &location, const QVariant &extra)
{
    async::guard(routerTag, [&] { replaceStack(resolve(location), extra); });
}

void Router::replaceStack(const Target &target, const QVariant &extra)
{
    // The new page is built before the old list is taken out, so a throw while building leaves the
    // stack as it was.
    const QList<RoutePage *> old = std::exchange(m_stack, { makePage(target, extra, false) });
    Q_EMIT stackReset();
    for (RoutePage *page : old)
        retire(page, QVariant());
    Q_EMIT locationChanged();
}

async::Future<QVariant> Router::push(const QString &location, const QVariant &extra)
{
    RoutePage *page = makePage(resolve(location), extra, true);
    m_stack.append(page);
    Q_EMIT pagePushed(page);
    updateCoverage();
    Q_EMIT locationChanged();
    return page->result();
}

void Router::pushPage(const QString &location, const QVariant &extra)
{
    async::guard(routerTag, [&] { push(location, extra); });
}

bool Router::pop(const QVariant &result)
{
    return async::guard(routerTag, [&] {
        if (!canPop())
            return false;
        // With a detail page above a home page, detail leaves the stack first, then home is
        // reported uncovered unless a dialog is open, and only then does detail's result complete.
        // Code that resumes on that result finds the stack and coverage already up to date.
        RoutePage *page = m_stack.takeLast();
        Q_EMIT pagePopped(page);
        updateCoverage();
        retire(page, result);
        Q_EMIT locationChanged();
        return true;
    });
}

bool Router::maybePop(const QVariant &result)
{
    return async::guard(routerTag, [&] {
        if (!canPop())
            return false;
        if (top()->blocksPop()) {
            Q_EMIT top()->popBlocked();
            return false;
        }
        return pop(result);
    });
}

bool Router::back()
{
    return async::guard(routerTag, [&] {
        if (!m_dialogs.isEmpty())
            return false;
        if (top()->blocksPop()) {
            Q_EMIT top()->popBlocked();
            return true;
        }
        // A lone page that does not block makes pop return false, which tells the caller the key
        // was not used.
        return pop();
    });
}

void Router::popOrGoHome()
{
    // This calls pop rather than maybePop, so a page that blocks pops leaves as well.
    if (canPop())
        pop();
    else
        go(m_config.homeLocation);
}

void Router::refresh()
{
    async::guard(routerTag, [&] {
        RoutePage *here = top();
        const Target target = resolve(here->locationText());
        // Comparing locations alone is not enough: a chain over the limit keeps the location asked
        // for but ends on the notFound route.
        if (target.location == here->location() && target.route.name == here->route().name)
            return;
        replaceStack(target, QVariant());
    });
}

Location Router::location() const
{
    return top()->location();
}

DialogCover Router::coverWithDialog()
{
    return DialogCover(this, beginDialog());
}

int Router::beginDialog()
{
    // Tokens start at 1, which leaves 0 as the mark of a DialogCover that holds nothing.
    const int token = m_nextDialog++;
    m_dialogs.insert(token);
    async::guard(routerTag, [this] { updateCoverage(); });
    return token;
}

void Router::endDialog(int token)
{
    // An unknown or already ended token removes nothing and reports nothing. With tokens 1 and 2
    // open, ending 1 keeps the top page covered until 2 ends.
    if (m_dialogs.remove(token))
        async::guard(routerTag, [this] { updateCoverage(); });
}

void Router::attachView()
{
    if (++m_views == 1)
        async::guard(routerTag, [this] { Q_EMIT viewAttachedChanged(); });
}

void Router::detachView()
{
    if (m_views == 0)
        return;
    if (--m_views == 0)
        async::guard(routerTag, [this] { Q_EMIT viewAttachedChanged(); });
}

void Router::updateCoverage()
{
    // Every page takes its new state before anyone hears of it, and the reports walk a list of their own: a listener
    // may navigate, which replaces the stack (freeing the one being walked) and reports newer states itself.
    struct Change
    {
        QPointer<RoutePage> page;
        bool current;
        bool covered;
        bool nowCovered;
    };
    QList<Change> changes;
    const QList<RoutePage *> stack = m_stack;
    for (RoutePage *page : stack) {
        const bool isTop = page == stack.last();
        const bool covered = !isTop || !m_dialogs.isEmpty();
        const Change change { page, page->m_current != isTop, page->m_covered != covered, covered };
        page->m_current = isTop;
        page->m_covered = covered;
        if (change.current || change.covered)
            changes.append(change);
    }
    for (const Change &change : std::as_const(changes)) {
        RoutePage *page = change.page;
        // Gone, taken off the stack or moved on by a listener that navigated: what it is now was told by then.
        if (!page || !m_stack.contains(page) || page->m_covered != change.nowCovered)
            continue;
        if (change.current)
            Q_EMIT page->currentChanged();
        if (!change.covered)
            continue;
        Q_EMIT page->coveredChanged();
        if (change.nowCovered)
            Q_EMIT pageCovered(page);
        else
            Q_EMIT pageUncovered(page);
    }
}

void Router::retire(RoutePage *page, const QVariant &result)
{
    page->setCurrent(false);
    page->finish(result);
    // The engine does not collect an object that still has a parent, so the page is detached
    // before it is handed over.
    page->setParent(nullptr);
    // A view being taken down may still read the page; the engine lets it go once nothing refers to it.
    if (qjsEngine(page))
        QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    else
        page->deleteLater();
}

void DialogCover::release()
{
    if (m_router && m_token != 0)
        m_router->endDialog(m_token);
    m_router.clear();
    m_token = 0;
}

DialogCover::DialogCover(DialogCover &&other) noexcept
    : m_router(std::exchange(other.m_router, nullptr))
    , m_token(std::exchange(other.m_token, 0))
{
}

DialogCover &DialogCover::operator=(DialogCover &&other) noexcept
{
    if (this != &other) {
        // The cover held so far ends first; its token would otherwise stay in m_dialogs and keep
        // the top page covered.
        release();
        m_router = std::exchange(other.m_router, nullptr);
        m_token = std::exchange(other.m_token, 0);
    }
    return *this;
}

} // namespace tavoni::router
