/*
 * Reports a lecture as opened after the frame that follows its becoming eligible. A new id, a
 * change of eligibility, use() and componentComplete() all end in trySend(), so the conditions may
 * be met in whatever order. Once they hold, it schedules afterFrame(), which checks id and
 * eligibility again, asks the claim and calls the recorder.
 */
#include "app/views/detail/tabs/opened_on_draw.h"

#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/item_follow.h"

namespace tavoni {

namespace {

const QString openedOnDrawTag = QStringLiteral("[OpenedOnDraw] ");

} // namespace

OpenedOnDraw::OpenedOnDraw(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void OpenedOnDraw::setLectureId(const QString &lectureId)
{
    async::guard(openedOnDrawTag, [&] {
        if (lectureId == m_lectureId)
            return;
        m_lectureId = lectureId;
        m_sent = false;
        Q_EMIT lectureIdChanged();
        trySend();
    });
}

void OpenedOnDraw::setEligible(bool eligible)
{
    async::guard(openedOnDrawTag, [&] {
        if (eligible == m_eligible)
            return;
        m_eligible = eligible;
        Q_EMIT eligibleChanged();
        trySend();
    });
}

void OpenedOnDraw::setClaim(const QJSValue &claim)
{
    m_claim = claim;
    Q_EMIT claimChanged();
}

void OpenedOnDraw::use(FrameScheduler &frames, LectureOpenedRecorder recorder)
{
    m_frames = &frames;
    m_recorder = std::move(recorder);
    trySend();
}

void OpenedOnDraw::componentComplete()
{
    // isComponentComplete(), which trySend() checks, turns true only in the base call, so that has
    // to come first.
    QQuickItem::componentComplete();
    async::guard(openedOnDrawTag, [&] {
        if (!m_frames) {
            // Outside a run nothing would ever be recorded: that is said in the log.
            if (state::Container *run = state::runServingItem(this, openedOnDrawTag)) {
                m_frames = run->read(frameSchedulerProvider)->get();
                m_recorder = *run->read(lectureOpenedRecorderProvider)->get();
            }
        }
        trySend();
    });
}

void OpenedOnDraw::trySend()
{
    if (m_sent || !m_eligible || !m_frames || !isComponentComplete())
        return;
    // Set before the frame arrives, so that eligibility going off and on again meanwhile does not
    // schedule a second action.
    m_sent = true;
    // The scheduler drops the action once this item is gone.
    m_frames->afterNextFrame(this, [this, sentId = m_lectureId] { afterFrame(sentId); });
}

void OpenedOnDraw::afterFrame(const QString &sentId)
{
    // The id changed while the frame was pending; setLectureId() has already cleared m_sent and
    // tried again for the new one.
    if (sentId != m_lectureId)
        return;
    if (!m_eligible) {
        // Built eligible but taken back before it was drawn: the next eligible build tries again.
        m_sent = false;
        return;
    }
    if (claimed() && m_recorder)
        m_recorder(sentId);
}

bool OpenedOnDraw::claimed()
{
    if (!m_claim.isCallable())
        return true;
    // A claim that returns undefined counts as a refusal. m_sent stays set then, so the claim is
    // not asked again until the id changes.
    return m_claim.call().toBool();
}

} // namespace tavoni
