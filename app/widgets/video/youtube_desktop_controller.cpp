/*
 * Takes one player from start to disposal through flags that are set once and stay set: started,
 * created, ready, disposed, and an error text that keeps its first value. `componentComplete`
 * mounts the ports, `start` receives the view and loads the page, and `onLoaded` marks it ready
 * and sends whatever was asked for meanwhile. `seekTo` and `pause` store the request first and run
 * a script only when the page is ready, so they serve new requests and repeats alike.
 */
#include "app/widgets/video/youtube_desktop_controller.h"

#include "app/core/youtube_video_id.h"
#include "app/shell/url_launcher.h"
#include "app/widgets/video/player_web_view.h"
#include "app/widgets/video/youtube_player_page.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <cmath>
#include <exception>

namespace tavoni {

namespace {

const QString youtubeDesktopControllerTag = QStringLiteral("[YoutubeDesktop] ");

const QString engineMissing = QStringLiteral("영상 재생 구성요소를 사용할 수 없어요.");
const QString startFailed = QStringLiteral("영상 재생기를 시작하지 못했어요.");
const QString unreadableMessage = QStringLiteral("영상의 재생 상태를 읽지 못했어요.");
const QString notPlayableHere = QStringLiteral("이 영상은 앱 안에서 재생할 수 없어요.");

} // namespace

YoutubeDesktopController::YoutubeDesktopController(QObject *parent)
    : QObject(parent)
{
}

YoutubeDesktopController::~YoutubeDesktopController()
{
    // The view is not deleted by this class and may live on, so it is told to stop before this
    // object goes.
    dispose();
}

void YoutubeDesktopController::setVideoId(const QString &videoId)
{
    if (m_videoId == videoId)
        return;
    m_videoId = videoId;
    Q_EMIT videoIdChanged();
}

void YoutubeDesktopController::setStartSeconds(double seconds)
{
    if (m_startSeconds == seconds)
        return;
    m_startSeconds = seconds;
    Q_EMIT startSecondsChanged();
}

bool YoutubeDesktopController::viewWanted() const
{
    // False until `mount` has stored the ports, so no view is asked for before the settings are
    // known.
    return m_ports && m_ports->settings.webView && m_error.isEmpty() && !m_disposed;
}

void YoutubeDesktopController::mount(Ports ports)
{
    m_ports = std::move(ports);
    Q_EMIT changed();
}

void YoutubeDesktopController::componentComplete()
{
    async::guard(youtubeDesktopControllerTag, [&] {
        Ports ports;
        // With no container the ports keep their defaults, and the null launcher makes
        // `openWatchPage` do nothing.
        if (state::Container *run = state::containerServing(this)) {
            ports.settings = *run->read(youtubePlayerSettingsProvider)->get();
            ports.launcher = run->read(urlLauncherProvider)->get();
        }
        mount(std::move(ports));
        // Without a web view there is nothing to wait for.
        if (!m_ports->settings.webView)
            start(nullptr);
    });
}

void YoutubeDesktopController::start(QObject *view)
{
    async::guard(youtubeDesktopControllerTag, [&] {
        if (m_started || m_disposed)
            return;
        // Set before the checks below, so a start that fails also uses up the one call.
        m_started = true;
        PlayerWebView *webView = qobject_cast<PlayerWebView *>(view);
        // The cast fails when `view` is an item around the web view; `findChild` then searches its
        // descendants at any depth.
        if (!webView && view)
            webView = view->findChild<PlayerWebView *>();
        if (!webView || !m_ports || !m_ports->settings.webView) {
            fail(engineMissing);
            return;
        }
        m_view = webView;
        // Set before the document is built, so that `dispose` lets the view go even when building
        // throws.
        m_created = true;
        QString html;
        try {
            html = buildDesktopYoutubeDocument(
                m_videoId, m_startSeconds, m_ports->settings.pageOrigin, m_ports->settings.playerApiScript);
        } catch (const std::exception &) {
            fail(startFailed);
            return;
        }
        // Both connections are made before `loadHtml`, so a view that reports at once is still
        // heard.
        connect(webView, &PlayerWebView::messageArrived, this,
            async::guarded(youtubeDesktopControllerTag, this, &YoutubeDesktopController::onMessage));
        connect(webView, &PlayerWebView::loaded, this,
            async::guarded(youtubeDesktopControllerTag, this, &YoutubeDesktopController::onLoaded));
        webView->loadHtml(html, youtubePlayerPageUrl(m_ports->settings.pageOrigin));
    });
}

void YoutubeDesktopController::onLoaded(bool succeeded)
{
    // Once ready, a further load report changes nothing: a late failure cannot replace a page
    // already shown.
    if (m_disposed || m_ready || !m_error.isEmpty())
        return;
    if (!succeeded) {
        fail(startFailed);
        return;
    }
    // Has to be set before `applyRequests`, because `seekTo` and `pause` run their scripts only
    // when it is true.
    m_ready = true;
    Q_EMIT changed();
    applyRequests();
}

void YoutubeDesktopController::onMessage(const PlayerPageMessage &message)
{
    // A player showing its error stays as it is until it is replaced.
    if (m_disposed || !m_error.isEmpty())
        return;
    if (!message.readable()) {
        fail(unreadableMessage);
        return;
    }
    const QVariantMap &content = message.content;
    // Position, state, ready and error are looked for one after the other, so a single message may
    // carry several of them.
    if (const std::optional<double> seconds = desktopYoutubePosition(content))
        Q_EMIT position(*seconds);
    if (const std::optional<int> code = desktopYoutubeStateCode(content))
        Q_EMIT stateCode(*code);
    // If this comes before the load report, the request is merely stored again and `onLoaded`
    // sends it.
    if (isDesktopYoutubeReady(content))
        applyRequests();
    // Error codes that do not block embedding leave the player running.
    if (const std::optional<int> code = desktopYoutubeErrorCode(content); code && youtubeErrorBlocksEmbedding(*code))
        fail(notPlayableHere);
}

void YoutubeDesktopController::applyRequests()
{
    // At most one request is kept, since `seekTo` and `pause` each clear the other: after
    // `seekTo(30)` and then `pause()` only the pause is repeated.
    if (m_pauseRequested)
        pause();
    else if (m_pendingSeek)
        seekTo(*m_pendingSeek);
}

void YoutubeDesktopController::seekTo(double seconds)
{
    async::guard(youtubeDesktopControllerTag, [&] {
        if (!std::isfinite(seconds) || seconds < 0)
            return;
        m_pendingSeek = seconds;
        m_pauseRequested = false;
        if (m_ready && m_view && !m_disposed)
            m_view->runScript(youtubeSeekScript(seconds));
    });
}

void YoutubeDesktopController::pause()
{
    async::guard(youtubeDesktopControllerTag, [&] {
        m_pauseRequested = true;
        m_pendingSeek.reset();
        if (m_ready && m_view && !m_disposed)
            m_view->runScript(youtubePauseScript());
    });
}

void YoutubeDesktopController::openWatchPage()
{
    async::guard(youtubeDesktopControllerTag, [&] {
        // The id is checked before an address is built from it, so other text never reaches the
        // launcher.
        if (m_ports && m_ports->launcher && isYoutubeVideoId(m_videoId))
            m_ports->launcher->openExternal(youtubeWatchUrl(m_videoId));
    });
}

void YoutubeDesktopController::fail(const QString &message)
{
    // The first error wins: a failed load after an unreadable message does not change the text
    // shown.
    if (m_disposed || !m_error.isEmpty())
        return;
    m_error = message;
    Q_EMIT changed();
}

void YoutubeDesktopController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_view) {
        // Cut before the view is disposed, so signals it sends while shutting down do not arrive
        // here.
        disconnect(m_view, nullptr, this, nullptr);
        if (m_created)
            m_view->dispose();
    }
    m_view.clear();
}

} // namespace tavoni
