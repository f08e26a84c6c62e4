/*
 * Joins the engine's view, known here only as a QObject, to the page guard and the inbox. Calls go
 * out by method name; navigation questions, load reports and posted texts come in, and the guard
 * decides which of them count. Once disposed, the object refuses navigations and drops everything
 * else.
 */
#include "app/widgets/video/web_engine_player_view.h"

#include "app/widgets/video/youtube_player_page.h"
#include "platform/async/guard.h"

#include <QMetaObject>
#include <QVariant>

namespace tavoni {

namespace {

const QString webEnginePlayerViewTag = QStringLiteral("[WebPlayer] ");

} // namespace

WebEnginePlayerView::WebEnginePlayerView(QObject *parent)
    : PlayerWebView(parent)
{
    connect(&m_inbox, &PlayerPageInbox::posted, this,
        async::guarded(webEnginePlayerViewTag, this, &WebEnginePlayerView::onPosted));
}

void WebEnginePlayerView::setView(QObject *view)
{
    if (m_view == view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

QString WebEnginePlayerView::bridgeScript() const
{
    return youtubePlayerBridgeScript();
}

void WebEnginePlayerView::loadHtml(const QString &html, const QUrl &pageUrl)
{
    if (m_disposed || !m_view)
        return;
    // The guard has to expect the page before the engine is told to load it, or the navigation
    // this causes would be refused.
    m_guard.expect(pageUrl);
    // The method is found by name at run time, so the argument types must match the ones the view
    // declares.
    QMetaObject::invokeMethod(m_view, "loadHtml", Q_ARG(QString, html), Q_ARG(QUrl, pageUrl));
}

void WebEnginePlayerView::runScript(const QString &script)
{
    if (m_disposed || !m_view)
        return;
    QMetaObject::invokeMethod(m_view, "runJavaScript", Q_ARG(QString, script));
}

void WebEnginePlayerView::dispose()
{
    if (m_disposed)
        return;
    // Set before `stop`, so a load report caused by stopping is already ignored.
    m_disposed = true;
    if (m_view)
        QMetaObject::invokeMethod(m_view, "stop");
}

bool WebEnginePlayerView::allowsNavigation(const QUrl &url, bool mainFrame)
{
    return async::guard(
        webEnginePlayerViewTag, [&] { return !m_disposed && m_guard.allowsNavigation(url, mainFrame); });
}

void WebEnginePlayerView::reportLoad(const QUrl &url, bool succeeded, bool failed)
{
    async::guard(webEnginePlayerViewTag, [&] {
        if (m_disposed)
            return;
        if (const std::optional<bool> outcome = m_guard.loadOutcome(url, succeeded, failed))
            Q_EMIT loaded(*outcome);
    });
}

void WebEnginePlayerView::onPosted(const QString &text)
{
    // A message counts only while the main frame shows the app's page: a page the view was taken to cannot
    // speak for the player.
    if (m_disposed || !m_guard.acceptsMessagesAt(shownUrl()))
        return;
    Q_EMIT messageArrived(decodePlayerPageMessage(text));
}

QUrl WebEnginePlayerView::shownUrl() const
{
    // A view that is gone gives an empty address, which the guard does not accept.
    return m_view ? m_view->property("url").toUrl() : QUrl();
}

} // namespace tavoni
