/*
 * Makes at most one review request per screen, five seconds after `schedule`, if the conditions
 * still hold then. `start` comes first, since `canAsk` refuses without a container. When the timer
 * fires, `askIfEarned` gathers the materials and hands the service a callback that checks
 * everything again. Leaving the foreground sets `m_backgrounded`, which is never cleared, so it
 * stops both a waiting timer and the later checks.
 */
#include "app/views/detail/detail_review_prompt.h"

#include "app/navigation/app_lifecycle.h"
#include "app/providers/intro_motion_notifier.h"
#include "app/providers/lecture_list_provider.h"
#include "app/services/telemetry/review_prompt.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/async/timers.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

constexpr auto kReviewDelay = 5s;

} // namespace

DetailReviewPrompt::DetailReviewPrompt(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

DetailReviewPrompt::~DetailReviewPrompt()
{
    if (m_timer)
        async::timers().cancel(*m_timer);
}

void DetailReviewPrompt::start(state::Container &run, const QString &lectureId)
{
    m_run = &run;
    m_lectureId = lectureId;
    AppLifecycleSource *lifecycle = run.read(appLifecycleProvider)->get();
    if (!lifecycle)
        return;
    connect(lifecycle, &AppLifecycleSource::stateChanged, this, async::guarded(kTag, [this](AppLifecycleState state) {
        // Once the app has left the foreground this screen never asks for a review.
        if (state == AppLifecycleState::resumed)
            return;
        m_backgrounded = true;
        // The exchange empties `m_timer` as it cancels, so the destructor does not cancel the same
        // timer again.
        if (m_timer)
            async::timers().cancel(*std::exchange(m_timer, std::nullopt));
    }));
}

void DetailReviewPrompt::schedule()
{
    if (m_scheduled || m_backgrounded)
        return;
    // Never reset, so repeated calls neither restart the delay nor start a second timer.
    m_scheduled = true;
    m_timer = async::timers().start(std::chrono::duration_cast<time::Micros>(kReviewDelay), [self = QPointer(this)] {
        if (!self)
            return;
        // The timer has fired, so its handle is dropped before anything can try to cancel it.
        self->m_timer.reset();
        self->askIfEarned();
    });
}

bool DetailReviewPrompt::canAsk() const
{
    if (m_backgrounded || !m_run)
        return false;
    AppLifecycleSource *lifecycle = m_run->read(appLifecycleProvider)->get();
    // Without a lifecycle source the app counts as being in the foreground.
    const bool resumed = !lifecycle || lifecycle->state() == AppLifecycleState::resumed;
    // A prompt under the first-launch intro would ask about a screen the user cannot see.
    return resumed && m_host.inFront() && !introMotionOnScreen(*m_run);
}

void DetailReviewPrompt::askIfEarned()
{
    LectureListNotifier *list = m_host.list();
    // A true `canAsk` also means `m_run` is set, which the read below relies on.
    if (!canAsk() || !list || !list->hasValue())
        return;
    ReviewPromptService *prompt = m_run->read(reviewPromptServiceProvider)->get();
    const ReviewPromptMaterials materials = ReviewPromptService::materialsFrom(list->lectures(), m_lectureId);
    // The callback may run after the screen has gone or the list has changed, so it holds a
    // guarded pointer and reads the list anew. If this lecture qualifies but is the only one, the
    // count is 1 and the answer is no; with a second one it is yes.
    auto confirm = [self = QPointer(this)] {
        if (!self || !self->canAsk())
            return false;
        LectureListNotifier *list = self->m_host.list();
        if (!list || !list->hasValue())
            return false;
        const ReviewPromptMaterials now = ReviewPromptService::materialsFrom(list->lectures(), self->m_lectureId);
        return now.lectureQualifies && now.qualifying >= 2;
    };
    async::spawn(prompt->maybeAsk(materials, std::move(confirm)), kTag);
}

} // namespace tavoni
