/*
 * Chooses between an in-app player and a fallback for one source link, and stands between the
 * screen and that player. Each new player gets a fresh key, published as the single row of
 * `m_players`; the object made for it comes back through `adoptPlayer`, which compares the keys.
 * Positions pass a start gate and states are emitted only on change, after the next frame. Nothing
 * is chosen before `mount` stores the ports, and from then on a changed link or embeddable flag
 * chooses again at once.
 */
#include "app/widgets/video/youtube_embed_controller.h"

#include "app/core/youtube_video_id.h"
#include "app/navigation/front_route.h"
#include "app/shell/url_launcher.h"
#include "app/widgets/frame_scheduler.h"
#include "app/widgets/video/youtube_desktop_controller.h"
#include "app/widgets/video/youtube_player_page.h"
#include "platform/async/guard.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <functional>

namespace tavoni {

namespace {

const QString youtubeEmbedControllerTag = QStringLiteral("[YoutubeEmbed] ");

} // namespace

YoutubeEmbedController::YoutubeEmbedController(QObject *parent)
    : QObject(parent)
{
}

void YoutubeEmbedController::setSourceUrl(const QString &sourceUrl)
{
    async::guard(youtubeEmbedControllerTag, [&] {
        if (m_sourceUrl == sourceUrl)
            return;
        m_sourceUrl = sourceUrl;
        Q_EMIT sourceChanged();
        // Before `mount` the value is only stored, so properties set while the component is being
        // created lead to one choice, not one each.
        if (m_ports)
            choosePlayer();
    });
}

void YoutubeEmbedController::setEmbeddable(bool embeddable)
{
    async::guard(youtubeEmbedControllerTag, [&] {
        if (m_embeddable == embeddable)
            return;
        m_embeddable = embeddable;
        Q_EMIT sourceChanged();
        if (m_ports)
            choosePlayer();
    });
}

void YoutubeEmbedController::setStartSeconds(double seconds)
{
    if (m_startSeconds == seconds)
        return;
    // A new start alone does not replace the player; `choosePlayer` reads it the next time it
    // runs.
    m_startSeconds = seconds;
    Q_EMIT startSecondsChanged();
}

void YoutubeEmbedController::setShown(bool shown)
{
    async::guard(youtubeEmbedControllerTag, [&] {
        if (m_shown == shown)
            return;
        m_shown = shown;
        Q_EMIT shownChanged();
        // Hiding pauses, but showing again does not resume.
        if (!shown)
            pause();
    });
}

QQuickItem *YoutubeEmbedController::contextItem() const
{
    // The controller is not an item itself, so the nearest item among its parents stands in for
    // it; null when there is none.
    for (QObject *object = parent(); object; object = object->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(object))
            return item;
    }
    return nullptr;
}

void YoutubeEmbedController::componentComplete()
{
    async::guard(youtubeEmbedControllerTag, [&] {
        Ports ports;
        if (state::Container *run = state::containerServing(this)) {
            ports.frames = run->read(frameSchedulerProvider)->get();
            ports.launcher = run->read(urlLauncherProvider)->get();
        }
        ports.item = contextItem();
        mount(ports);
    });
}

void YoutubeEmbedController::mount(Ports ports)
{
    m_ports = ports;
    followRoute();
    choosePlayer();
    if (m_ports->frames) {
        // The controller may be destroyed before the frame comes, so the callback holds a QPointer
        // and checks it.
        m_ports->frames->afterNextFrame(m_ports->item, [self = QPointer(this)] {
            if (!self)
                return;
            // The page may have been joined only now.
            if (!self->m_route)
                self->followRoute();
            Q_EMIT self->firstFrame();
        });
    }
}

void YoutubeEmbedController::followRoute()
{
    router::RoutePage *route = routePageOf(m_ports->item);
    // `mount` and the first frame both come here; the second test keeps the same page from being
    // connected twice.
    if (!route || route == m_route)
        return;
    m_route = route;
    // Another page pushed over the screen pauses the video; a dialog over it does not.
    connect(route, &router::RoutePage::currentChanged, this, async::guarded(youtubeEmbedControllerTag, [this] {
        if (m_route && !m_route->isCurrent())
            pause();
    }));
}

void YoutubeEmbedController::choosePlayer()
{
    const std::optional<QString> id = youtubeVideoIdOf(m_sourceUrl);
    // Each choice starts with a new gate, so one opened by a seek in the previous video does not
    // carry over.
    m_gate = YoutubeStartGate(youtubePlayerStart(m_startSeconds));
    // Until the new player is adopted, `seekTo` finds none and keeps the jump in `m_pendingSeek`.
    m_player.clear();
    if (!m_embeddable || !id) {
        m_fallback = true;
        m_videoId.clear();
        showPlayers();
        emitState(YoutubePlayState::paused);
        return;
    }
    m_fallback = false;
    m_videoId = *id;
    // Raised even when the id is the same, as after `retry`, because only a different key makes
    // the model replace its row.
    ++m_playerKey;
    showPlayers();
    // Also resets `m_lastState`: if the old video ended paused and the new one reports paused,
    // that still counts as a change.
    emitState(YoutubePlayState::unknown);
}

void YoutubeEmbedController::showPlayers()
{
    // The old player goes before it could hear of the new video; the new one is made with it.
    const QList<int> keys = m_fallback || m_videoId.isEmpty() ? QList<int>() : QList<int> { m_playerKey };
    // From {3} to {4} no row matches, so one is gone and one added and the model resets; from {3}
    // to {} the row is simply removed.
    m_players.setRows(keys, std::equal_to<int>());
    Q_EMIT playerChanged();
}

void YoutubeEmbedController::retry()
{
    async::guard(youtubeEmbedControllerTag, [&] {
        m_fallback = false;
        m_videoId.clear();
        choosePlayer();
    });
}

void YoutubeEmbedController::adoptPlayer(QObject *player, int key)
{
    async::guard(youtubeEmbedControllerTag, [&] {
        // A player made for key 3 that arrives when the key is 4 is ignored. Falling back does not
        // raise the key, so a late player could still match it then; the second test catches that.
        if (key != m_playerKey || m_fallback)
            return;
        // An object of another type gives null here, and a waiting seek stays kept.
        m_player = qobject_cast<YoutubeDesktopController *>(player);
        // A jump asked for while the player was still being made (a script row tapped at once) is not lost.
        if (m_player && m_pendingSeek)
            m_player->seekTo(*std::exchange(m_pendingSeek, std::nullopt));
    });
}

void YoutubeEmbedController::seekTo(double seconds)
{
    async::guard(youtubeEmbedControllerTag, [&] {
        // Opened before the early returns, so a jump that must wait for its player opens it too.
        m_gate.open();
        if (m_fallback)
            return;
        if (!m_player) {
            m_pendingSeek = seconds;
            return;
        }
        m_player->seekTo(seconds);
    });
}

void YoutubeEmbedController::pause()
{
    async::guard(youtubeEmbedControllerTag, [&] {
        if (m_player)
            m_player->pause();
    });
}

void YoutubeEmbedController::reportPosition(double seconds)
{
    async::guard(youtubeEmbedControllerTag, [&] {
        // A position the gate refuses is dropped, not held back for later.
        if (m_gate.accept(seconds))
            Q_EMIT position(seconds);
    });
}

void YoutubeEmbedController::reportStateCode(int code)
{
    async::guard(youtubeEmbedControllerTag, [&] { emitState(youtubePlayStateOfCode(code)); });
}

void YoutubeEmbedController::emitState(YoutubePlayState state)
{
    if (m_lastState == state)
        return;
    m_lastState = state;
    // Only the latest state survives until the frame: if unknown takes serial 5 and playing takes
    // 6 before it comes, the first callback finds 6 instead of 5 and stays silent.
    const int serial = ++m_stateSerial;
    if (!m_ports || !m_ports->frames)
        return;
    m_ports->frames->afterNextFrame(m_ports->item, [self = QPointer(this), serial, state] {
        if (self && self->m_stateSerial == serial)
            Q_EMIT self->playState(int(state));
    });
}

void YoutubeEmbedController::openSource()
{
    async::guard(youtubeEmbedControllerTag, [&] {
        if (!m_ports || !m_ports->launcher)
            return;
        // Blanks around the link are trimmed first, since strict parsing rejects characters that
        // tolerant parsing would repair.
        const QUrl link(m_sourceUrl.trimmed(), QUrl::StrictMode);
        if (isExternallyOpenable(link)) {
            m_ports->launcher->openExternal(link);
            return;
        }
        // A bare id or a link of another kind: never handed to the system as it stands.
        if (const std::optional<QString> id = youtubeVideoIdOf(m_sourceUrl))
            m_ports->launcher->openExternal(youtubeWatchUrl(*id));
    });
}

} // namespace tavoni
