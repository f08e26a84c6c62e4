// The lecture screen's controls and what its view reads: the phone pill and pager, the chat panel, the pane,
// the tour card.

#include "app/views/detail/lecture_detail_controller.h"

#include "app/models/sample_lecture_id.h"
#include "app/navigation/app_lifecycle.h"
#include "app/navigation/front_route.h"
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/audio_providers.h"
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

const QString lectureDetailControlsTag = QStringLiteral("[LectureDetailController] ");

std::optional<ReadTab> readTabOf(PhonePill pill)
{
    switch (pill) {
    case PhonePill::glance:
        return ReadTab::glance;
    case PhonePill::keyPoints:
        return ReadTab::keyPoints;
    case PhonePill::notes:
        return ReadTab::notes;
    case PhonePill::script:
        return ReadTab::script;
    case PhonePill::chat:
    case PhonePill::quiz:
        break;
    }
    return std::nullopt;
}

} // namespace

QString LectureDetailController::title() const
{
    return m_lecture ? m_lecture->title : QString();
}

QString LectureDetailController::subtitle() const
{
    return m_lecture ? detailSubtitle(*m_lecture) : QString();
}

QVariant LectureDetailController::folderId() const
{
    return m_lecture && m_lecture->folderId ? QVariant(*m_lecture->folderId) : QVariant();
}

bool LectureDetailController::isYoutube() const
{
    return m_lecture && m_lecture->isYoutube();
}

QString LectureDetailController::youtubeSource() const
{
    return isYoutube() ? m_lecture->sourceUrl.value_or(QString()) : QString();
}

bool LectureDetailController::isSample() const
{
    return isSampleLectureId(m_args.lectureId);
}

bool LectureDetailController::paneOpen() const
{
    return m_pane && !m_pane->state().userCollapsed;
}

PhonePill LectureDetailController::pill() const
{
    return phonePillOf(m_view);
}

int LectureDetailController::readTab() const
{
    return int(m_view.readTab);
}

bool LectureDetailController::chatSelected() const
{
    return m_view.studySub == StudySubTab::chat;
}

bool LectureDetailController::studyShown() const
{
    return m_view.onStudy;
}

void LectureDetailController::setPagerPosition(double position)
{
    async::guard(lectureDetailControlsTag, [&] {
        if (position == m_pagerPosition)
            return;
        m_pagerPosition = position;
        Q_EMIT pagerPositionChanged();
        m_youtube->pagerMoved();
    });
}

QVariant LectureDetailController::tourRequestValue() const
{
    return m_args.tourRequest ? QVariant::fromValue(*m_args.tourRequest) : QVariant();
}

IntroTourPlacement LectureDetailController::tourPlacement() const
{
    const IntroTourPlacement placement = introTourPlacementFor(m_viewport);
    return tourFloats() ? IntroTourPlacement::floating : placement;
}

bool LectureDetailController::tourFloats() const
{
    return m_shape && tourCardFloats(*m_shape, m_tourOn, introTourPlacementFor(m_viewport));
}

void LectureDetailController::setTourCardHeight(double height)
{
    if (height == m_tourCardHeight)
        return;
    m_tourCardHeight = height;
    Q_EMIT tourChanged();
}

double LectureDetailController::tourReserve() const
{
    return tourReserveOf(tourFloats(), m_tourCardHeight, m_lastPlayerStatus.phase);
}

double LectureDetailController::tourCardBottom() const
{
    return floatingTourBottom(m_lastPlayerStatus.phase);
}

bool LectureDetailController::blocksPop() const
{
    return m_blocksPop;
}

void LectureDetailController::updateBlocksPop()
{
    const bool blocks = m_shape && backKeyBlocked(*m_shape, m_view);
    if (blocks == m_blocksPop)
        return;
    m_blocksPop = blocks;
    Q_EMIT blocksPopChanged();
}

void LectureDetailController::popBlocked()
{
    async::guard(kTag, [&] {
        if (m_navigation)
            m_navigation->setQuizState(m_args.lectureId, QuizViewState::list);
    });
}

void LectureDetailController::phonePillPressed(int value)
{
    async::guard(kTag, [&] {
        const auto pill = PhonePill(value);
        if (pill == PhonePill::quiz)
            closePastChats();
        if (pill == PhonePill::chat || pill == PhonePill::quiz)
            pauseAudio();
    });
}

void LectureDetailController::applyPill(PhonePill pill)
{
    if (!m_navigation)
        return;
    if (const std::optional<ReadTab> tab = readTabOf(pill)) {
        m_navigation->selectRead(m_args.lectureId, *tab);
        return;
    }
    if (pill == PhonePill::quiz)
        closePastChats();
    m_navigation->selectStudy(m_args.lectureId, pill == PhonePill::quiz ? StudySubTab::quiz : StudySubTab::chat);
    pauseAudio();
}

void LectureDetailController::pagerReported(int page)
{
    async::guard(kTag, [&] {
        // The screen's own glides pass over pages on the way; only the user's swipes change the navigation.
        if (m_pageMoves > 0 || m_shape != DetailShape::phone || page < 0 || page > int(PhonePill::quiz))
            return;
        const auto pill = PhonePill(page);
        if (pill != phonePillOf(m_view))
            applyPill(pill);
    });
}

void LectureDetailController::movePageTo(PhonePill pill)
{
    if (m_shape != DetailShape::phone)
        return;
    const int nearest = m_pagerPosition < 0 ? -1 : int(std::lround(m_pagerPosition));
    if (nearest == int(pill))
        return;
    const bool reduced = m_run && m_run->read(appMotionProvider)->reduced();
    if (reduced) {
        Q_EMIT pageRequested(int(pill), false);
        return;
    }
    ++m_pageMoves;
    Q_EMIT pageRequested(int(pill), true);
}

void LectureDetailController::pageAnimationEnded()
{
    async::guard(kTag, [&] {
        if (m_pageMoves > 0)
            --m_pageMoves;
    });
}

void LectureDetailController::toggleChatPanel()
{
    async::guard(kTag, [&] {
        if (!m_pastChatsOpen && m_navigation) {
            if (m_shape == DetailShape::phone)
                m_navigation->selectStudy(m_args.lectureId, StudySubTab::chat);
            else
                m_navigation->setStudySubOnly(m_args.lectureId, StudySubTab::chat);
            pauseAudio();
            if (ChatServices *chats = m_run ? m_run->read(chatServicesProvider)->get() : nullptr)
                chats->invalidateLectureChats(m_args.lectureId);
        }
        m_pastChatsOpen = !m_pastChatsOpen;
        m_chatPanelBuilt = true;
        Q_EMIT pastChatsChanged();
    });
}

void LectureDetailController::closePastChats()
{
    async::guard(kTag, [&] {
        if (!m_pastChatsOpen)
            return;
        m_pastChatsOpen = false;
        Q_EMIT pastChatsChanged();
    });
}

void LectureDetailController::chatTabChosen()
{
    async::guard(kTag, [&] {
        if (m_navigation)
            m_navigation->setStudySubOnly(m_args.lectureId, StudySubTab::chat);
        pauseAudio();
    });
}

void LectureDetailController::quizTabChosen()
{
    async::guard(kTag, [&] {
        closePastChats();
        if (m_navigation)
            m_navigation->setStudySubOnly(m_args.lectureId, StudySubTab::quiz);
        pauseAudio();
    });
}

void LectureDetailController::setPaneCollapsed(bool collapsed)
{
    async::guard(kTag, [&] {
        if (collapsed && m_view.onStudy && m_navigation)
            m_navigation->selectRead(m_args.lectureId, m_view.readTab);
        if (DetailPaneNotifier *pane = m_pane.get())
            pane->setUserCollapsed(collapsed);
    });
}

bool LectureDetailController::paneShortcut()
{
    return async::guard(kTag, [&]() -> bool {
        if (!m_shape || *m_shape == DetailShape::phone || !isFrontRoute(this))
            return false;
        setPaneCollapsed(*m_shape == DetailShape::wideOpen);
        return true;
    });
}

void LectureDetailController::setPaneFullyOpen(bool fullyOpen)
{
    async::guard(kTag, [&] { m_youtube->setPaneFullyOpen(fullyOpen); });
}

void LectureDetailController::retryList()
{
    async::guard(kTag, [&] { requestLectureRefresh(m_run, kTag); });
}

void LectureDetailController::closeTour()
{
    async::guard(kTag, [&] {
        m_tourOn = false;
        m_tourCardHeight = 0;
        Q_EMIT tourChanged();
    });
}

void LectureDetailController::noteJumpArrived()
{
    const std::optional<NoteJumpRequest> &jump = m_noteJumps->state();
    if (!jump || jump->nonce == m_lastNoteJump)
        return;
    m_lastNoteJump = jump->nonce;
    if (jump->lectureId == m_args.lectureId && m_navigation)
        m_navigation->selectRead(m_args.lectureId, ReadTab::notes);
}

void LectureDetailController::tabTopArrived()
{
    const int nonce = m_tabTop->nonce();
    if (nonce == m_lastTabTop)
        return;
    m_lastTabTop = nonce;
    if (m_tabTop->lectureId() == m_args.lectureId && isFrontRoute(this)) {
        m_scrollControl->setCollapsed(false);
        m_youtube->expand();
    }
}

void LectureDetailController::pauseAudio()
{
    if (AudioNotifier *audio = m_audio.get())
        audio->pause();
}

void LectureDetailController::afterFrame(std::function<void()> action)
{
    if (!m_frames)
        return;
    m_frames->afterNextFrame(this, std::move(action));
}

} // namespace tavoni
