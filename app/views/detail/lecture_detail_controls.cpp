// What the lecture screen's view reads of the lecture, the jumps the tabs ask for and the back key.

#include "app/views/detail/lecture_detail_controller.h"

#include "app/models/sample_lecture_id.h"
#include "app/navigation/front_route.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/navigation_state.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/views/dashboard/actions/lecture_refresh.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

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
    // An invalid QVariant stands both for a lecture not found yet and for one in no folder.
    return m_lecture && m_lecture->folderId ? QVariant(*m_lecture->folderId) : QVariant();
}

bool LectureDetailController::isYoutube() const
{
    return m_lecture && m_lecture->isYoutube();
}

QString LectureDetailController::youtubeSource() const
{
    // Dereferencing m_lecture relies on isYoutube() being true only while a lecture is held.
    return isYoutube() ? m_lecture->sourceUrl.value_or(QString()) : QString();
}

bool LectureDetailController::isSample() const
{
    return isSampleLectureId(m_args.lectureId);
}

void LectureDetailController::popBlocked()
{
    async::guard(kTag, [&] {
        if (m_navigation)
            m_navigation->setQuizState(m_args.lectureId, QuizViewState::list);
    });
}

void LectureDetailController::retryList()
{
    async::guard(kTag, [&] { requestLectureRefresh(m_run, kTag); });
}

void LectureDetailController::noteJumpArrived()
{
    const std::optional<NoteJumpRequest> &jump = m_noteJumps->state();
    // The nonce tells a new request from one already taken: after 3 was taken, a notification
    // still carrying 3 changes nothing, while 4 goes through.
    if (!jump || jump->nonce == m_lastNoteJump)
        return;
    // Recorded before the lecture is compared, so a jump meant for another lecture counts as seen
    // here too.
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
    // The nonce is already taken at this point: a press that comes while another route is in front
    // is dropped, not replayed when this screen returns to the front. Both the scroll control and
    // the video slot are opened, whatever kind the lecture is.
    if (m_tabTop->lectureId() == m_args.lectureId && isFrontRoute(this)) {
        m_scrollControl->setCollapsed(false);
        m_youtube->expand();
    }
}

} // namespace tavoni
