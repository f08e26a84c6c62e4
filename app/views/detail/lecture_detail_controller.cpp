/*
 * Runs a lecture detail screen by joining app-wide state to its helpers for side pane, pager,
 * tour, audio, video slot and review prompt. The route must be set before componentComplete(),
 * because start() gives up without a lecture id. start() takes handles on the shared notifiers,
 * starts the helpers and calls listen(), which connects the handlers and brings the screen up to
 * date. From then on list changes go through takeList(), navigation changes through takeView(),
 * and width or side pane changes to decideLayout(), which stores the layout that helpers read back
 * through their callbacks.
 */
#include "app/views/detail/lecture_detail_controller.h"

#include "app/models/sample_lecture_id.h"
#include "app/navigation/front_route.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/navigation_state.h"
#include "app/providers/playback/youtube_playback.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/services/chat/chat_services.h"
#include "app/theme/app_motion.h"
#include "app/views/detail/detail_review_prompt.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString lectureDetailControllerTag = QStringLiteral("[LectureDetailController] ");

} // namespace

// The helpers get callbacks instead of values, so a call sees the controller's present state; this
// also lets them be built before start() has filled in the notifiers and the first shape is
// chosen.
LectureDetailController::LectureDetailController(QQuickItem *parent)
    : QQuickItem(parent)
    , m_scrollControl(new PlayerScrollControl(this))
    , m_youtube(new YoutubeSlotController(m_scrollControl, this))
    , m_audio(new DetailAudio({ .inFront = [this] { return inFront(); } }, this))
{
    m_sidePane
        = new DetailSidePane({ .navigation = [this] { return m_navigation.get(); },
                                 .view = [this] { return m_view; },
                                 .shape = [this] { return m_shape; },
                                 .inFront = [this] { return isFrontRoute(this); },
                                 .pauseAudio = [this] { m_audio->pause(); },
                                 .afterFrame = [this](std::function<void()> action) { afterFrame(std::move(action)); },
                                 .fullyOpen = [this](bool fullyOpen) { m_youtube->setPaneFullyOpen(fullyOpen); } },
            this);
    m_pager = new DetailPager({ .navigation = [this] { return m_navigation.get(); },
                                  .shape = [this] { return m_shape; },
                                  .reducedMotion = [this] { return reducedMotion(); },
                                  .closePastChats = [this] { m_sidePane->closePastChats(); },
                                  .pauseAudio = [this] { m_audio->pause(); },
                                  .moved = [this] { m_youtube->pagerMoved(); } },
        this);
    m_tour = new DetailTourRoom({ .viewport = [this] { return m_viewport; },
                                    .shape = [this] { return m_shape; },
                                    .playerPhase = [this] { return m_audio->status().phase; } },
        this);
    // The floating card's room follows the player; the layout follows the pane.
    m_review = new DetailReviewPrompt(
        { .inFront = [this] { return inFront(); }, .list = [this] { return m_list.get(); } }, this);
    connect(m_audio, &DetailAudio::statusChanged, m_tour, &DetailTourRoom::changed);
    connect(
        m_sidePane, &DetailSidePane::changed, this, async::guarded(kTag, this, &LectureDetailController::decideLayout));
}

LectureDetailController::~LectureDetailController()
{
    // The handlers are cut off first, so nothing that the calls below set off can run them on a
    // screen being torn down.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_audio->stop();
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
        if (!m_route && route) {
            m_args = detailRouteArgsOf(route->params(), route->query(), route->extra());
            m_tour->setRequest(m_args.tourRequest);
        }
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
        // The layout depends on the width and not the height, so decideLayout() does not relayout
        // the tour for a height change alone; it is asked here.
        m_tour->relayout();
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
    m_tour->begin(isSampleLectureId(m_args.lectureId));

    m_navigation = run.listen(navigationProvider);
    m_view = m_navigation->state().forLecture(m_args.lectureId);
    m_pager->start(m_args.lectureId, initialPhonePill(m_args, m_view), phonePillOf(m_view));
    m_noteJumps = run.listen(noteJumpProvider);
    m_sectionJumps = run.listen(sectionJumpProvider);
    m_lastNoteJump = m_noteJumps->state() ? m_noteJumps->state()->nonce : 0;
    m_tabTop = run.listen(tabTopProvider);
    m_lastTabTop = m_tabTop->nonce();
    // A callback from the provider runs listen() again, which rebuilds all connections in
    // m_connections and not just the list's; the QPointer turns a call after the screen's end into
    // nothing.
    m_list = run.listen(lectureListProvider, [self = QPointer(this)] {
        if (self)
            self->listen();
    });
    // These three start before listen(), which reconnects the side pane and then, through
    // takeList() and decideLayout(), drives the audio and the video slot.
    m_sidePane->start(run, m_args.lectureId);
    m_audio->start(run, m_args.lectureId);
    m_youtube->start(run, m_args.lectureId,
        { .shape = [this] { return m_shape; },
            .layout = [this] { return m_layout; },
            .studyShown = [this] { return studyShown(); },
            .viewportHeight = [this] { return m_viewport.height(); },
            .pagerPage = [this] { return m_pager->page(); },
            .inFront = [this] { return isFrontRoute(this); },
            .reducedMotion = [this] { return reducedMotion(); },
            .afterFrame = [this](std::function<void()> action) { afterFrame(std::move(action)); },
            .openPane = [this] { m_sidePane->setCollapsed(false); } });
    listen();

    m_review->start(run, m_args.lectureId);
    if (m_route) {
        connect(m_route, &router::RoutePage::currentChanged, this,
            async::guarded(kTag, this, &LectureDetailController::followAudio));
        connect(m_route, &router::RoutePage::coveredChanged, this,
            async::guarded(kTag, this, &LectureDetailController::followAudio));
    }

    // The route's chat and note jump act once, right after the screen is made.
    const QString lectureId = m_args.lectureId;
    if (m_args.chat) {
        // Queued, so it runs from the event loop after start() has returned, with the handlers
        // connected; Qt drops the call if the screen is destroyed before then. The lambda owns
        // copies of the id and the chat.
        QMetaObject::invokeMethod(this,
            async::guarded(kTag,
                [this, lectureId, chat = *m_args.chat] {
                    m_navigation->selectStudy(lectureId, StudySubTab::chat);
                    ChatServices *chats = m_run ? m_run->read(chatServicesProvider)->get() : nullptr;
                    if (chats) {
                        // The inner lambda captures nothing and takes the task as a parameter, so
                        // the coroutine frame owns it while suspended; a capture would die with
                        // the temporary lambda. The wrapper also drops the bool result.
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
    // listen() can run more than once; without this each pass would add another set of handlers
    // and one change would be handled repeatedly.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    if (LectureListNotifier *lectures = m_list.get())
        m_connections.push_back(
            connect(lectures, &LectureListNotifier::stateChanged, this, async::guarded(kTag, [this] { takeList(); })));
    if (NavigationNotifier *views = m_navigation.get())
        m_connections.push_back(
            connect(views, &NavigationNotifier::stateChanged, this, async::guarded(kTag, [this] { takeView(); })));
    m_sidePane->reconnect();
    if (NoteJumpNotifier *jumps = m_noteJumps.get())
        m_connections.push_back(
            connect(jumps, &NoteJumpNotifier::stateChanged, this, async::guarded(kTag, [this] { noteJumpArrived(); })));
    if (TabTopNotifier *tabTop = m_tabTop.get())
        m_connections.push_back(
            connect(tabTop, &TabTopNotifier::requested, this, async::guarded(kTag, [this] { tabTopArrived(); })));
    // The signals report later changes only, so what the list and the pane already hold is taken
    // now.
    takeList();
    decideLayout();
}

// Works out content and lecture from the list in a fixed order: a value gives ready or missing,
// else a failure gives failed, else it is loading. The result is then compared with the stored
// pair to emit only what moved.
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
        // Needs a lecture found before: if the last list lacked it, content was missing and
        // m_lecture is empty, so a reload shows loading.
        lecture = m_lecture;
        content = DetailContent::ready;
    }
    // Both differences are taken and both members stored before the first signal, so a handler of
    // either one reads a matching pair.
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
    if (isCompleted())
        m_review->schedule();
    if (m_lecture)
        openYoutubeOnce();
    followAudio();
}

void LectureDetailController::takeView()
{
    if (!m_navigation)
        return;
    const LectureViewState view = m_navigation->state().forLecture(m_args.lectureId);
    // Compared before m_view is replaced. The reading tab can change while the pill does not: with
    // chat shown, a move from notes to script keeps the pill at chat yet still uncollapses the
    // scroll control.
    const bool readTabChanged = view.readTab != m_view.readTab;
    m_view = view;
    Q_EMIT viewChanged();
    const PhonePill pill = phonePillOf(view);
    const bool pillMoved = m_pager->follow(pill);
    updateBlocksPop();
    if (readTabChanged)
        m_scrollControl->setCollapsed(false);
    if (pillMoved) {
        m_scrollControl->setCollapsed(false);
        m_youtube->expand();
        m_pager->moveTo(pill);
    }
    // Called even though the view is no input to detailLayout(), because the pass ends in build()
    // and openForStudy(), which run whether or not the layout changed.
    decideLayout();
}

void LectureDetailController::decideLayout()
{
    const DetailPaneState *pane = m_sidePane->state();
    // Until the item has a width no shape is chosen. One chosen at width 0 would become the
    // previous shape and skew the hysteresis of the first real layout.
    if (!m_run || !pane || m_viewport.width() <= 0)
        return;
    const DetailLayout layout
        = detailLayout(true, m_shape, pane->userCollapsed, m_viewport.width(), pane->widthPx, m_tour->wantsSide());
    const std::optional<DetailShape> previous = m_shape;
    m_shape = layout.shape;
    const bool changed = !(layout == m_layout);
    m_layout = layout;
    m_scrollControl->isPhone = layout.shape == DetailShape::phone;
    if (changed) {
        Q_EMIT layoutChanged();
        m_tour->relayout();
        updateBlocksPop();
    }
    // The first decision has no previous shape and is no change; a move from wideOpen to
    // wideCollapsed is one, as is one from phone to wideOpen.
    if (previous && *previous != layout.shape)
        shapeChanged();
    m_youtube->build();
    // Comes last, with shape and layout stored: the side pane's changed signal leads back into
    // decideLayout(), which must then compare against the new values.
    m_sidePane->openForStudy(layout.shape);
}

void LectureDetailController::shapeChanged()
{
    m_youtube->shapeChanged();
    if (m_layout.shape != DetailShape::phone)
        return;
    // The pager always comes back on the navigation state's page.
    m_pager->comeBack();
    // Narrowed to a phone, the screen stands on the study page itself, so the audio is paused,
    // though not in the middle of this layout pass.
    if (m_pager->pill() == PhonePill::chat || m_pager->pill() == PhonePill::quiz)
        afterFrame([this] { m_audio->pause(); });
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

bool LectureDetailController::reducedMotion() const
{
    return m_run && m_run->read(appMotionProvider)->reduced();
}

void LectureDetailController::followAudio()
{
    if (m_lecture)
        m_audio->follow(*m_lecture);
}

void LectureDetailController::openYoutubeOnce()
{
    // takeList() can get here on each list change, so the flag keeps a later change from pausing
    // the audio and registering the lecture again. It is set only once the lecture is known to be
    // a YouTube one, so an earlier pass without a lecture does not use it up.
    if (m_youtubeOpened || !m_lecture || !m_lecture->isYoutube())
        return;
    m_youtubeOpened = true;
    m_audio->pause();
    const QString lectureId = m_args.lectureId;
    afterFrame([this, lectureId] {
        if (m_run)
            m_run->read(youtubePlaybackProvider)->registerLecture(lectureId);
    });
}

void LectureDetailController::updateBlocksPop()
{
    // With no shape chosen yet the back key is not blocked. Shape and view both feed the answer,
    // so takeView() and decideLayout() each call this.
    const bool blocks = m_shape && backKeyBlocked(*m_shape, m_view);
    if (blocks == m_blocksPop)
        return;
    m_blocksPop = blocks;
    Q_EMIT blocksPopChanged();
}

void LectureDetailController::afterFrame(std::function<void()> action)
{
    // Before start() has set the scheduler the action is dropped, not run at once.
    if (!m_frames)
        return;
    m_frames->afterNextFrame(this, std::move(action));
}

} // namespace tavoni
