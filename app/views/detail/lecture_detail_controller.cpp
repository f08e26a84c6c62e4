#include "app/views/detail/lecture_detail_controller.h"

#include "app/models/sample_lecture_id.h"
#include "app/navigation/app_lifecycle.h"
#include "app/navigation/front_route.h"
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/audio_providers.h"
#include "app/providers/intro_motion_notifier.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/navigation_state.h"
#include "app/providers/playback/youtube_playback.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/services/chat/chat_services.h"
#include "app/services/telemetry/review_prompt.h"
#include "app/theme/app_motion.h"
#include "app/views/dashboard/actions/lecture_refresh.h"
#include "app/views/detail/player/player_scroll_control.h"
#include "app/views/detail/video/youtube_slot_controller.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/async/timers.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <chrono>

namespace tavoni {

namespace {

const QString lectureDetailControllerTag = QStringLiteral("[LectureDetailController] ");

using namespace std::chrono_literals;

constexpr auto kReviewDelay = 5s;

} // namespace

LectureDetailController::LectureDetailController(QQuickItem *parent)
    : QQuickItem(parent)
    , m_scrollControl(new PlayerScrollControl(this))
    , m_youtube(new YoutubeSlotController(m_scrollControl, this))
{
}

LectureDetailController::~LectureDetailController()
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    if (AudioNotifier *audio = m_audio.get())
        audio->pause();
    if (m_reviewTimer)
        async::timers().cancel(*m_reviewTimer);
    if (NoteJumpNotifier *jumps = m_noteJumps.get())
        jumps->discardForLecture(m_args.lectureId);
    if (SectionJumpNotifier *jumps = m_sectionJumps.get())
        jumps->discardForLecture(m_args.lectureId);
}

void LectureDetailController::setRoute(router::RoutePage *route)
{
    async::guard(lectureDetailControllerTag, [&] {
        if (route == m_route)
            return;
        // The parameters act once, when the screen is made; a later page changes nothing of them.
        if (!m_route && route)
            m_args = detailRouteArgsOf(route->params(), route->query(), route->extra());
        m_route = route;
        Q_EMIT routeChanged();
    });
}

void LectureDetailController::setViewportWidth(double width)
{
    async::guard(lectureDetailControllerTag, [&] {
        if (width == m_viewport.width())
            return;
        m_viewport.setWidth(width);
        Q_EMIT viewportChanged();
        decideLayout();
    });
}

void LectureDetailController::setViewportHeight(double height)
{
    async::guard(lectureDetailControllerTag, [&] {
        if (height == m_viewport.height())
            return;
        m_viewport.setHeight(height);
        Q_EMIT viewportChanged();
        decideLayout();
        Q_EMIT tourChanged();
    });
}

void LectureDetailController::componentComplete()
{
    QQuickItem::componentComplete();
    async::guard(lectureDetailControllerTag, [&] { start(); });
}

void LectureDetailController::start()
{
    m_run = state::containerServing(this);
    if (!m_run || m_args.lectureId.isEmpty())
        return;
    state::Container &run = *m_run;
    m_frames = run.read(frameSchedulerProvider)->get();
    m_tourOn = m_args.tourRequest && isSampleLectureId(m_args.lectureId);

    m_navigation = run.listen(navigationProvider);
    m_view = m_navigation->state().forLecture(m_args.lectureId);
    m_initialPill = initialPhonePill(m_args, m_view);
    m_lastPill = phonePillOf(m_view);
    m_noteJumps = run.listen(noteJumpProvider);
    m_sectionJumps = run.listen(sectionJumpProvider);
    m_lastNoteJump = m_noteJumps->state() ? m_noteJumps->state()->nonce : 0;
    m_tabTop = run.listen(tabTopProvider);
    m_lastTabTop = m_tabTop->nonce();
    m_list = run.listen(lectureListProvider, [self = QPointer(this)] {
        if (self)
            self->listen();
    });
    m_pane = run.listen(detailPaneProvider);
    m_audio = run.listen(audioProvider);
    m_youtube->start(run, m_args.lectureId,
        { .shape = [this] { return m_shape; },
            .layout = [this] { return m_layout; },
            .studyShown = [this] { return studyShown(); },
            .viewportHeight = [this] { return m_viewport.height(); },
            .pagerPage = [this] { return m_pagerPosition < 0 ? double(m_initialPill) : m_pagerPosition; },
            .inFront = [this] { return isFrontRoute(this); },
            .reducedMotion = [this] { return m_run && m_run->read(appMotionProvider)->reduced(); },
            .afterFrame = [this](std::function<void()> action) { afterFrame(std::move(action)); },
            .openPane = [this] { setPaneCollapsed(false); } });
    listen();

    if (AppLifecycleSource *lifecycle = run.read(appLifecycleProvider)->get()) {
        connect(
            lifecycle, &AppLifecycleSource::stateChanged, this, async::guarded(kTag, [this](AppLifecycleState state) {
                // Once the app has left the foreground this screen never asks for a review.
                if (state == AppLifecycleState::resumed)
                    return;
                m_backgrounded = true;
                if (m_reviewTimer)
                    async::timers().cancel(*std::exchange(m_reviewTimer, std::nullopt));
            }));
    }
    if (m_route) {
        connect(m_route, &router::RoutePage::currentChanged, this,
            async::guarded(kTag, this, &LectureDetailController::followAudio));
        connect(m_route, &router::RoutePage::coveredChanged, this,
            async::guarded(kTag, this, &LectureDetailController::followAudio));
    }

    // The route's chat and note jump act once, right after the screen is made.
    const QString lectureId = m_args.lectureId;
    if (m_args.chat) {
        QMetaObject::invokeMethod(this,
            async::guarded(kTag,
                [this, lectureId, chat = *m_args.chat] {
                    m_navigation->selectStudy(lectureId, StudySubTab::chat);
                    ChatServices *chats = m_run ? m_run->read(chatServicesProvider)->get() : nullptr;
                    if (chats) {
                        async::spawn(
                            [](QCoro::Task<bool> opening) -> QCoro::Task<void> { co_await std::move(opening); }(
                                                              chats->openConversation(lectureId, chat)),
                            kTag);
                    }
                }),
            Qt::QueuedConnection);
    }
    if (const std::optional<RouteNoteJump> jump = routeNoteJumpOf(m_args)) {
        QMetaObject::invokeMethod(this,
            async::guarded(kTag,
                [this, lectureId, jump = *jump] {
                    if (NoteJumpNotifier *jumps = m_noteJumps.get())
                        jumps->jumpTo(lectureId, jump.majorTitle, jump.subtopicTitle);
                }),
            Qt::QueuedConnection);
    }
}

void LectureDetailController::listen()
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    if (LectureListNotifier *list = m_list.get())
        m_connections.push_back(
            connect(list, &LectureListNotifier::stateChanged, this, async::guarded(kTag, [this] { takeList(); })));
    if (NavigationNotifier *navigation = m_navigation.get())
        m_connections.push_back(
            connect(navigation, &NavigationNotifier::stateChanged, this, async::guarded(kTag, [this] { takeView(); })));
    if (DetailPaneNotifier *pane = m_pane.get())
        m_connections.push_back(
            connect(pane, &DetailPaneNotifier::stateChanged, this, async::guarded(kTag, [this] { takePane(); })));
    if (NoteJumpNotifier *jumps = m_noteJumps.get())
        m_connections.push_back(
            connect(jumps, &NoteJumpNotifier::stateChanged, this, async::guarded(kTag, [this] { noteJumpArrived(); })));
    if (TabTopNotifier *tabTop = m_tabTop.get())
        m_connections.push_back(
            connect(tabTop, &TabTopNotifier::requested, this, async::guarded(kTag, [this] { tabTopArrived(); })));
    takeList();
    decideLayout();
}

void LectureDetailController::takeList()
{
    LectureListNotifier *list = m_list.get();
    std::optional<Lecture> lecture;
    DetailContent content = m_content;
    if (list && list->hasValue()) {
        for (const Lecture &candidate : list->lectures()) {
            if (candidate.id == m_args.lectureId) {
                lecture = candidate;
                break;
            }
        }
        content = lecture ? DetailContent::ready : DetailContent::missing;
    } else if (list && list->failure()) {
        content = DetailContent::failed;
    } else {
        content = DetailContent::loading;
    }
    // A reload keeps the last list on screen, and so does a failure that follows it.
    if (list && !list->hasValue() && m_lecture) {
        lecture = m_lecture;
        content = DetailContent::ready;
    }
    const bool lectureMoved = lecture != m_lecture;
    const bool contentMoved = content != m_content;
    m_lecture = lecture;
    m_content = content;
    if (contentMoved)
        Q_EMIT contentChanged();
    if (lectureMoved) {
        Q_EMIT lectureChanged();
        m_youtube->setLecture(isYoutube(), youtubeSource(), m_lecture ? m_lecture->sourceEmbeddable : std::nullopt);
    }
    if (m_lecture) {
        scheduleReview();
        openYoutubeOnce();
    }
    followAudio();
}

void LectureDetailController::takeView()
{
    if (!m_navigation)
        return;
    const LectureViewState view = m_navigation->state().forLecture(m_args.lectureId);
    const bool readTabChanged = view.readTab != m_view.readTab;
    m_view = view;
    Q_EMIT viewChanged();
    updateBlocksPop();
    if (readTabChanged)
        m_scrollControl->setCollapsed(false);
    const PhonePill pill = phonePillOf(view);
    if (pill != m_lastPill) {
        m_lastPill = pill;
        m_scrollControl->setCollapsed(false);
        m_youtube->expand();
        movePageTo(pill);
    }
    decideLayout();
}

void LectureDetailController::takePane()
{
    decideLayout();
}

void LectureDetailController::decideLayout()
{
    if (!m_run || !m_pane || m_viewport.width() <= 0)
        return;
    const bool sideCard
        = m_args.tourRequest && introTourPlacementFor(m_viewport) == IntroTourPlacement::side && m_tourOn;
    const DetailPaneState &pane = m_pane->state();
    const DetailLayout layout
        = detailLayout(true, m_shape, pane.userCollapsed, m_viewport.width(), pane.widthPx, sideCard);
    const std::optional<DetailShape> previous = m_shape;
    m_shape = layout.shape;
    const bool changed = !(layout == m_layout);
    m_layout = layout;
    m_scrollControl->isPhone = layout.shape == DetailShape::phone;
    if (changed) {
        Q_EMIT layoutChanged();
        Q_EMIT tourChanged();
        updateBlocksPop();
    }
    if (previous && *previous != layout.shape)
        shapeChanged(previous);
    m_youtube->build();

    // A study side asked for while the pane is collapsed (a chat link, a chat chosen elsewhere) opens the pane.
    if (layout.shape == DetailShape::wideCollapsed && m_view.onStudy && !m_paneReopenScheduled) {
        m_paneReopenScheduled = true;
        afterFrame([this] {
            m_paneReopenScheduled = false;
            if (DetailPaneNotifier *pane = m_pane.get())
                pane->setUserCollapsed(false);
        });
    }
}

void LectureDetailController::shapeChanged(std::optional<DetailShape>)
{
    m_youtube->shapeChanged();
    if (m_layout.shape != DetailShape::phone)
        return;
    // The pager always comes back on the navigation state's page.
    const PhonePill pill = phonePillOf(m_view);
    m_pagerPosition = int(pill);
    Q_EMIT pageRequested(int(pill), false);
    if (pill == PhonePill::chat || pill == PhonePill::quiz)
        afterFrame([this] { pauseAudio(); });
}

bool LectureDetailController::isCompleted() const
{
    return m_lecture && m_lecture->status == QLatin1String("completed");
}

bool LectureDetailController::inFront() const
{
    // A page pushed over the screen stops what it loads and watches; its last player status stays.
    return !m_route || m_route->isCurrent();
}

void LectureDetailController::followAudio()
{
    if (!m_run || !m_lecture)
        return;
    if (!inFront())
        return;
    const bool playable = isCompleted() && !m_lecture->isYoutube();
    if (playable && !m_audioLoad)
        m_audioLoad = m_run->listen(audioLoadProvider, m_args.lectureId);
    else if (!playable)
        m_audioLoad.reset();
    if (m_statusEnabled != playable) {
        m_statusEnabled = playable;
        m_playerStatus = m_run->listen(playerStatusProvider, std::pair(m_args.lectureId, playable));
        if (PlayerStatusNotifier *status = m_playerStatus.get()) {
            connect(status, &PlayerStatusNotifier::statusChanged, this, async::guarded(kTag, [this, status] {
                if (!inFront() || m_playerStatus.get() != status)
                    return;
                m_lastPlayerStatus = status->status();
                Q_EMIT playerStatusChanged();
                Q_EMIT tourChanged();
            }));
        }
    }
    if (PlayerStatusNotifier *status = m_playerStatus.get()) {
        m_lastPlayerStatus = status->status();
        Q_EMIT playerStatusChanged();
        Q_EMIT tourChanged();
    }
}

void LectureDetailController::openYoutubeOnce()
{
    if (m_youtubeOpened || !m_lecture || !m_lecture->isYoutube())
        return;
    m_youtubeOpened = true;
    pauseAudio();
    const QString lectureId = m_args.lectureId;
    afterFrame([this, lectureId] {
        if (m_run)
            m_run->read(youtubePlaybackProvider)->registerLecture(lectureId);
    });
}

void LectureDetailController::scheduleReview()
{
    if (m_reviewScheduled || m_backgrounded || !isCompleted())
        return;
    m_reviewScheduled = true;
    m_reviewTimer
        = async::timers().start(std::chrono::duration_cast<time::Micros>(kReviewDelay), [self = QPointer(this)] {
              if (!self)
                  return;
              self->m_reviewTimer.reset();
              self->askForReviewIfEarned();
          });
}

bool LectureDetailController::canRequestReview() const
{
    if (m_backgrounded || !m_run)
        return false;
    AppLifecycleSource *lifecycle = m_run->read(appLifecycleProvider)->get();
    const bool resumed = !lifecycle || lifecycle->state() == AppLifecycleState::resumed;
    // A prompt under the first-launch intro would ask about a screen the user cannot see.
    return resumed && (!m_route || m_route->isCurrent()) && !introMotionOnScreen(*m_run);
}

void LectureDetailController::askForReviewIfEarned()
{
    LectureListNotifier *list = m_list.get();
    if (!canRequestReview() || !list || !list->hasValue())
        return;
    ReviewPromptService *prompt = m_run->read(reviewPromptServiceProvider)->get();
    const ReviewPromptMaterials materials = ReviewPromptService::materialsFrom(list->lectures(), m_args.lectureId);
    auto confirm = [self = QPointer(this)] {
        if (!self || !self->canRequestReview())
            return false;
        LectureListNotifier *list = self->m_list.get();
        if (!list || !list->hasValue())
            return false;
        const ReviewPromptMaterials now = ReviewPromptService::materialsFrom(list->lectures(), self->lectureId());
        return now.lectureQualifies && now.qualifying >= 2;
    };
    async::spawn(prompt->maybeAsk(materials, std::move(confirm)), kTag);
}

} // namespace tavoni
