/*
 * Folds a video slot by two separate amounts and holds a seek until the player can take it. The
 * hidden height lives in the scroll control, where the snap animation writes it; the forced share
 * is worked out here from the lack of room and the pager's page. Changes to either lead through
 * build() or checkFullyShown() to resolvePendingSeek(), which runs, keeps or drops the one waiting
 * seek. Reactions to a new fold reason, a later change of room or a seek bell wait for the host's
 * afterFrame hook. start() must come before build() can size anything, because the host's
 * functions arrive with it.
 */
#include "app/views/detail/video/youtube_slot_controller.h"

#include "app/providers/playback/youtube_playback.h"
#include "app/theme/reading_notifiers.h"
#include "app/views/detail/player/player_scroll_control.h"
#include "app/views/detail/video/youtube_slot_logic.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QEasingCurve>
#include <QMetaObject>
#include <QPointF>
#include <QQuickItem>
#include <QVariantAnimation>

#include <algorithm>

namespace tavoni {

namespace {

const QString youtubeSlotControllerTag = QStringLiteral("[YoutubeSlot] ");
constexpr int kSnapMs = 200;
constexpr int kUnfoldMs = 300;
constexpr int kForceMs = 300;

// The two points are the control points of one cubic segment from (0, 0) to (1, 1), the range an
// easing curve has to cover.
QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return curve;
}

const QEasingCurve &easeInOut()
{
    static const QEasingCurve curve = bezier(0.42, 0.0, 0.58, 1.0);
    return curve;
}

const QEasingCurve &easeOut()
{
    static const QEasingCurve curve = bezier(0.0, 0.0, 0.58, 1.0);
    return curve;
}

bool running(const QVariantAnimation *animation)
{
    return animation->state() == QAbstractAnimation::Running;
}

} // namespace

// `scrollControl` is kept as a plain pointer and read by nearly every method, the destructor
// included, so it must outlive this object.
YoutubeSlotController::YoutubeSlotController(PlayerScrollControl *scrollControl, QObject *parent)
    : QObject(parent)
    , m_scrollControl(scrollControl)
    , m_snap(new QVariantAnimation(this))
    , m_force(new QVariantAnimation(this))
{
    connect(m_snap, &QVariantAnimation::valueChanged, this,
        async::guarded(youtubeSlotControllerTag,
            [this](const QVariant &value) { m_scrollControl->setYoutubeHidden(value.toDouble()); }));
    // The last step can bring hidden to 0 while the animation still counts as running, so
    // fullyShown() is still false then. The check on the stop is what lets a waiting seek go.
    connect(m_snap, &QAbstractAnimation::stateChanged, this,
        async::guarded(youtubeSlotControllerTag, [this](QAbstractAnimation::State state) {
            // Only the animation of the latest unfold may lift the lock; an older one stopped by it may not.
            if (state == QAbstractAnimation::Stopped && m_runningGeneration == m_snapGeneration)
                m_snapLocked = false;
            checkFullyShown();
        }));
    connect(m_force, &QVariantAnimation::valueChanged, this,
        async::guarded(youtubeSlotControllerTag, [this](const QVariant &value) {
            m_forceValue = value.toDouble();
            Q_EMIT geometryChanged();
        }));
    connect(m_force, &QAbstractAnimation::stateChanged, this,
        async::guarded(youtubeSlotControllerTag, [this](QAbstractAnimation::State) { checkFullyShown(); }));
    connect(m_scrollControl, &PlayerScrollControl::youtubeHiddenChanged, this,
        async::guarded(youtubeSlotControllerTag, this, &YoutubeSlotController::hiddenChanged));

    // The scroll control asks and reports through these hooks. What it sees as hidden shrinks with
    // the forced fold: 100 hidden at a force of 0.25 counts as 75.
    m_scrollControl->isYoutubePaused = [this] { return paused(); };
    m_scrollControl->isYoutubeBusy = [this] { return running(m_snap) || forceAmount() > 0; };
    m_scrollControl->visibleYoutubeHidden = [this] { return hidden() * (1 - forceAmount()); };
    m_scrollControl->onYoutubeDragStart = [this] { dragStarted(); };
    m_scrollControl->onSnapYoutube = [this](const ScrollMetrics &metrics) { snap(metrics); };
}

YoutubeSlotController::~YoutubeSlotController()
{
    // The scroll control may outlive this object by a moment; its hooks must not reach a dead one.
    m_scrollControl->isYoutubePaused = {};
    m_scrollControl->isYoutubeBusy = {};
    m_scrollControl->visibleYoutubeHidden = {};
    m_scrollControl->onYoutubeDragStart = {};
    m_scrollControl->onSnapYoutube = {};
    m_snap->stop();
    m_force->stop();
}

// The host is stored before anything is listened to, since the handlers and the closing
// seekBellRang() call use it.
void YoutubeSlotController::start(state::Container &run, const QString &lectureId, Host host)
{
    m_run = &run;
    m_lectureId = lectureId;
    m_host = std::move(host);
    m_seekBell = run.listen(youtubeSeekBellProvider, lectureId);
    connect(m_seekBell.get(), &YoutubeSeekBellNotifier::requestChanged, this,
        async::guarded(youtubeSlotControllerTag, this, &YoutubeSlotController::seekBellRang));
    m_pauseBell = run.listen(youtubePauseBellProvider, lectureId);
    connect(m_pauseBell.get(), &YoutubePauseBellNotifier::countChanged, this,
        async::guarded(youtubeSlotControllerTag, this, &YoutubeSlotController::pausePlayer));
    // Play states come from one notifier for all lectures, so playStateChanged() filters by id.
    // The callback connects whatever notifier the listener holds when it runs; the connect after
    // it covers the one held from the start.
    m_playState = run.listen(youtubePlayStateProvider, [this] {
        if (YoutubePlayStateNotifier *states = m_playState.get())
            connect(states, &YoutubePlayStateNotifier::stateChanged, this,
                async::guarded(youtubeSlotControllerTag, this, &YoutubeSlotController::playStateChanged));
    });
    connect(m_playState.get(), &YoutubePlayStateNotifier::stateChanged, this,
        async::guarded(youtubeSlotControllerTag, this, &YoutubeSlotController::playStateChanged));
    m_playback = run.listen(youtubePlaybackProvider);
    m_readingWidth = run.listen(readingWidthProvider);
    connect(m_readingWidth.get(), &ReadingWidthNotifier::stateChanged, this,
        async::guarded(youtubeSlotControllerTag, this, &YoutubeSlotController::build));
    // A seek may have been asked for before this object listened, and no signal will come for it.
    seekBellRang();
}

void YoutubeSlotController::setLecture(bool youtube, const QString &sourceUrl, std::optional<bool> embeddable)
{
    if (youtube == m_youtube && sourceUrl == m_sourceUrl && embeddable == m_embeddable)
        return;
    m_youtube = youtube;
    m_sourceUrl = sourceUrl;
    m_embeddable = embeddable;
    Q_EMIT lectureChanged();
    build();
}

// Without a shape or a video it only forbids the lists to move the slot and leaves the size and
// fold state as they were. Otherwise size comes first, then the reason, then what the lists may
// do.
void YoutubeSlotController::build()
{
    const std::optional<DetailShape> shape = m_host.shape ? m_host.shape() : std::nullopt;
    if (!shape || !present()) {
        m_scrollControl->youtubeCanMove = false;
        return;
    }
    const bool phone = *shape == DetailShape::phone;
    if (phone) {
        const bool wideReading = m_readingWidth && m_readingWidth->wide();
        const QSizeF slot = youtubeViewport(youtubePhoneSlotWidth(m_host.layout(), wideReading));
        m_slotWidth = slot.width();
        if (slot.height() != m_scrollControl->youtubeHeight) {
            m_scrollControl->youtubeHeight = slot.height();
            // A slot that gets shorter can have more hidden than it is high: with 250 hidden and
            // the height going from 300 to 200, hidden comes down to 200. The height is read again
            // when the action runs, so a later layout's value counts.
            if (hidden() > slot.height()) {
                afterFrame([this] { m_scrollControl->setYoutubeHidden(m_scrollControl->youtubeHeight); });
            }
        }
    }
    const bool noRoom = youtubeNoRoom(*shape, m_host.viewportHeight());
    const YoutubeFoldReason reason = youtubeFoldReasonOf(*shape, m_host.studyShown(), noRoom, hidden());
    // Kept so that hiddenChanged() and pagerMoved() build again only when a fold begins or ends,
    // not at every step of a scroll or swipe.
    m_scrollFolded = hidden() > 0;
    m_studyFolded = phone && studyFold() > 0;
    foldReasonChanged(reason);
    noRoomChanged(noRoom);
    // A slot folded by scrolling must stay movable, or the lists could not bring it back; the two
    // forced folds take it out of their hands.
    m_scrollControl->youtubeCanMove
        = phone && reason != YoutubeFoldReason::studyTab && reason != YoutubeFoldReason::noRoom;
    Q_EMIT geometryChanged();
}

void YoutubeSlotController::shapeChanged()
{
    // Stopped first, or the animation's next step would overwrite the 0 set below.
    m_snap->stop();
    m_paneFullyOpen = false;
    m_scrollControl->setYoutubeHidden(0);
}

// The forced share follows the page continuously, so the geometry is announced at every move,
// while a build is needed only when the study fold starts or ends. Coming back to no fold can
// release a waiting seek.
void YoutubeSlotController::pagerMoved()
{
    const std::optional<DetailShape> shape = m_host.shape ? m_host.shape() : std::nullopt;
    if (shape == DetailShape::phone && (studyFold() > 0) != m_studyFolded)
        build();
    Q_EMIT geometryChanged();
    checkFullyShown();
}

void YoutubeSlotController::setPaneFullyOpen(bool fullyOpen)
{
    m_paneFullyOpen = fullyOpen;
    if (fullyOpen)
        afterFrame([this] { resolvePendingSeek(); });
}

void YoutubeSlotController::expand(bool locked)
{
    animateHidden(kUnfoldMs, 0, locked, false);
}

double YoutubeSlotController::slotHeight() const
{
    return m_scrollControl->youtubeHeight;
}

double YoutubeSlotController::visibleHeight() const
{
    return youtubeVisibleHeight(slotHeight(), hidden(), forceAmount());
}

// On the phone a slot folded by scrolling still counts as visible, but the smallest move towards
// the study pages does not.
bool YoutubeSlotController::playerVisible() const
{
    const std::optional<DetailShape> shape = m_host.shape ? m_host.shape() : std::nullopt;
    if (!shape)
        return false;
    switch (*shape) {
    case DetailShape::phone:
        return m_foldReason != YoutubeFoldReason::studyTab && m_foldReason != YoutubeFoldReason::noRoom
            && studyFold() == 0;
    case DetailShape::wideOpen:
        return true;
    case DetailShape::wideCollapsed:
        break;
    }
    return false;
}

// Setting a player does not itself run a waiting seek; firstFrame() does that once the player has
// drawn.
void YoutubeSlotController::setPlayer(QObject *player)
{
    if (player == m_player)
        return;
    m_player = player;
    Q_EMIT playerChanged();
}

void YoutubeSlotController::setHost(QQuickItem *host)
{
    async::guard(youtubeSlotControllerTag, [&] {
        if (host == m_hostItem)
            return;
        // This is a plain pointer, so the destroyed handler has to clear it. The handler compares
        // items first, because a new host may already have taken the old one's place.
        m_hostItem = host;
        if (host) {
            // The layout that made the host may go before the next one hands in its own.
            connect(host, &QObject::destroyed, this, async::guarded(youtubeSlotControllerTag, [this, host] {
                if (m_hostItem != host)
                    return;
                m_hostItem = nullptr;
                Q_EMIT hostChanged();
            }));
        }
        Q_EMIT hostChanged();
    });
}

// Gives 0 when there is no playback notifier or no position for this lecture.
double YoutubeSlotController::startSeconds() const
{
    return async::guard(youtubeSlotControllerTag, [&] {
        YoutubePlaybackNotifier *playback = m_playback.get();
        return playback ? playback->positionOf(m_lectureId).value_or(0) : 0;
    });
}

void YoutubeSlotController::reportPosition(double seconds)
{
    async::guard(youtubeSlotControllerTag, [&] {
        if (YoutubePlaybackNotifier *playback = m_playback.get())
            playback->report(m_lectureId, seconds);
    });
}

void YoutubeSlotController::reportPlayState(int state)
{
    async::guard(youtubeSlotControllerTag, [&] {
        YoutubePlayStateNotifier *states = m_playState.get();
        // The number comes from the player as a plain int; values outside the enum's range are
        // dropped before the cast.
        if (states && state >= int(YoutubePlayState::playing) && state <= int(YoutubePlayState::unknown))
            states->report(m_lectureId, YoutubePlayState(state));
    });
}

void YoutubeSlotController::firstFrame()
{
    async::guard(youtubeSlotControllerTag, [&] { resolvePendingSeek(); });
}

bool YoutubeSlotController::fullyShown() const
{
    return hidden() <= 0 && forceAmount() <= 0 && !running(m_snap) && !running(m_force);
}

// The stronger of the two forced folds wins; they do not add up. With room enough and the pager a
// quarter of the way to the study pages, the result is 0.25.
double YoutubeSlotController::forceAmount() const
{
    return std::max(easeInOut().valueForProgress(std::clamp(m_forceValue, 0.0, 1.0)), studyFold());
}

// Only a change from unfolded to folded pauses the video; moving from one fold reason to another
// does not pause it again. The waiting seek is decided anew after each change, since the reason
// may now let it run or drop it.
void YoutubeSlotController::foldReasonChanged(YoutubeFoldReason reason)
{
    if (reason == m_foldReason)
        return;
    const YoutubeFoldReason old = std::exchange(m_foldReason, reason);
    Q_EMIT foldChanged();
    afterFrame([this, old, reason] {
        if (old == YoutubeFoldReason::none && reason != YoutubeFoldReason::none)
            pausePlayer();
        resolvePendingSeek();
    });
}

void YoutubeSlotController::noRoomChanged(bool noRoom)
{
    // Before the first build m_noRoom is unset and equals neither value, so the first call always
    // gets past this line.
    if (m_noRoom == noRoom)
        return;
    const bool first = !m_noRoom;
    m_noRoom = noRoom;
    const double target = noRoom ? 1 : 0;
    if (first) {
        // A screen that opens too low starts folded, without a fold to watch.
        m_forceValue = target;
        Q_EMIT geometryChanged();
        return;
    }
    afterFrame([this, target] {
        if (m_forceValue == target && !running(m_force))
            return;
        m_force->stop();
        // Without an animation no step or stop will report the new value, so both announcements
        // are made here.
        if (reduced()) {
            m_forceValue = target;
            Q_EMIT geometryChanged();
            checkFullyShown();
            return;
        }
        // Starts from wherever the last fold stood: room regained at 0.4 unfolds from 0.4 and does
        // not jump to 1 first.
        m_force->setStartValue(m_forceValue);
        m_force->setEndValue(target);
        m_force->setDuration(kForceMs);
        m_force->setEasingCurve(easeInOut());
        m_force->start();
    });
}

// Runs at a scroll's end. A snap or unfold under way is left to finish, and a slot with nothing
// hidden has nowhere to go.
void YoutubeSlotController::snap(const ScrollMetrics &metrics)
{
    if (running(m_snap) || hidden() == 0)
        return;
    const std::optional<double> target = youtubeSnapTarget(hidden(), slotHeight(), metrics.scrollRange(), paused());
    if (target)
        animateHidden(kSnapMs, *target, false, true);
}

void YoutubeSlotController::dragStarted()
{
    if (!running(m_snap) || m_snapLocked)
        return;
    m_snap->stop();
    // The drag has cancelled the unfold this seek was waiting for. Kept, it would make the video
    // jump whenever the slot next came fully into view.
    if (m_foldReason == YoutubeFoldReason::scroll)
        m_pendingSeek.reset();
    checkFullyShown();
}

// Moves hidden to `target`, at once when it is already there or motion is reduced. A running
// locked unfold turns away any new animation, even another unfold.
void YoutubeSlotController::animateHidden(int durationMs, double target, bool locked, bool easeOutCurve)
{
    if (hidden() != target && !reduced()) {
        if (m_snapLocked && running(m_snap))
            return;
        m_snapLocked = locked;
        // Raised before stop(), which reports the stop at once: the handler then compares, say, 4
        // with 5 and leaves the new lock in place. Raising it after would let the old animation's
        // stop lift the lock just set.
        ++m_snapGeneration;
        m_snap->stop();
        m_runningGeneration = m_snapGeneration;
        m_snap->setStartValue(hidden());
        m_snap->setEndValue(target);
        m_snap->setDuration(durationMs);
        m_snap->setEasingCurve(easeOutCurve ? easeOut() : easeInOut());
        m_snap->start();
        return;
    }
    m_snap->stop();
    m_snapLocked = false;
    m_scrollControl->setYoutubeHidden(target);
    checkFullyShown();
}

void YoutubeSlotController::hiddenChanged()
{
    if ((hidden() > 0) != m_scrollFolded)
        build();
    Q_EMIT geometryChanged();
    checkFullyShown();
}

// Acts only on the step from not fully shown to fully shown, so repeated calls are harmless. A
// seek that arrives while the slot is already in view is handled by seekBellRang() itself.
void YoutubeSlotController::checkFullyShown()
{
    const bool shown = fullyShown();
    const bool arrived = shown && !m_wasFullyShown;
    m_wasFullyShown = shown;
    if (arrived)
        resolvePendingSeek();
}

void YoutubeSlotController::seekBellRang()
{
    YoutubeSeekBellNotifier *bell = m_seekBell.get();
    if (!bell || !bell->pending())
        return;
    afterFrame([this] {
        // Asked again after the frame, because an earlier queued action may already have consumed
        // the request. A newer seek replaces one still waiting.
        YoutubeSeekBellNotifier *bell = m_seekBell.get();
        if (!bell || !bell->pending())
            return;
        m_pendingSeek = bell->seconds();
        bell->consume(bell->nonce());
        resolvePendingSeek();
    });
}

void YoutubeSlotController::playStateChanged(const QString &lectureId)
{
    if (lectureId != m_lectureId)
        return;
    // A video started from the player comes fully into view, and a drag of a list cannot stop that.
    const YoutubePlayStateNotifier *states = m_playState.get();
    if (states && states->stateOf(lectureId) == YoutubePlayState::playing)
        expand(true);
}

// Called whenever something a seek waits for may have changed; until all conditions hold, the seek
// stays in m_pendingSeek for the next call.
void YoutubeSlotController::resolvePendingSeek()
{
    const std::optional<DetailShape> shape = m_host.shape ? m_host.shape() : std::nullopt;
    if (!m_pendingSeek || !shape)
        return;
    switch (youtubeSeekDecisionOf(!m_host.inFront(), m_foldReason, *shape)) {
    case YoutubeSeekDecision::discard:
        m_pendingSeek.reset();
        return;
    case YoutubeSeekDecision::runAfterUnfold:
        // The seek stays pending here: the end of the unfold, or the pane reporting itself fully
        // open, brings control back to this method.
        if (m_foldReason == YoutubeFoldReason::scroll)
            expand();
        if (*shape == DetailShape::wideCollapsed && m_host.openPane)
            m_host.openPane();
        return;
    case YoutubeSeekDecision::runNow:
        break;
    }
    const bool ready = *shape == DetailShape::phone ? fullyShown() : m_paneFullyOpen;
    if (!m_player || !ready)
        return;
    // Cleared before the player is called, so a call that comes back here cannot run the same seek
    // twice.
    const double seconds = *std::exchange(m_pendingSeek, std::nullopt);
    QMetaObject::invokeMethod(m_player, "seekTo", Q_ARG(double, seconds));
    // The script and the notes move to the target before the player's next report.
    reportPosition(seconds);
}

void YoutubeSlotController::pausePlayer()
{
    if (m_player)
        QMetaObject::invokeMethod(m_player, "pause");
}

// An unknown state counts as not paused, which keeps snap() from hiding the slot fully.
bool YoutubeSlotController::paused() const
{
    const YoutubePlayStateNotifier *states = m_playState.get();
    return states && states->stateOf(m_lectureId) == YoutubePlayState::paused;
}

double YoutubeSlotController::studyFold() const
{
    const std::optional<DetailShape> shape = m_host.shape ? m_host.shape() : std::nullopt;
    return shape == DetailShape::phone && m_host.pagerPage ? youtubeStudyFold(m_host.pagerPage()) : 0;
}

double YoutubeSlotController::hidden() const
{
    return m_scrollControl->youtubeHidden();
}

bool YoutubeSlotController::reduced() const
{
    return m_host.reducedMotion && m_host.reducedMotion();
}

// Without a hook the action is dropped, not run at once.
void YoutubeSlotController::afterFrame(std::function<void()> action)
{
    if (m_host.afterFrame)
        m_host.afterFrame(async::guarded(youtubeSlotControllerTag, std::move(action)));
}

} // namespace tavoni
