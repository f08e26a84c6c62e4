/*
 * Turns the screen's calls into coroutine steps and keeps the flags that stop those steps from
 * overlapping. An entry point reaches its step through spawnGuarded, which lets nothing run before
 * the parts are set. A step that goes on with its work after an await first copies the shared
 * parts and a QPointer to the controller, since the controller may be deleted meanwhile. The
 * session and its state live in the progress object, while stopping, saving and discarding belong
 * to the ending object, which clears flags here through two hooks. Changes in either of them
 * arrive at redraw, which signals QML and brings the update hold up to date.
 */
#include "app/views/recording/recording_controller.h"

#include "app/core/formatters.h"
#include "app/core/message_error.h"
#include "app/core/recording_hold.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/recording/desktop_recording_error.h"
#include "app/services/recording/native_recording_errors.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/views/recording/recording_capture.h"
#include "app/views/recording/recording_dialogs.h"
#include "app/views/recording/recording_flow_common.h"
#include "app/views/recording/recording_texts.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/time/clock.h"

namespace tavoni {

namespace texts = recording_texts;
using namespace recording_flow;

namespace {

// Taking and releasing the hold must use the same key, otherwise the destructor would release
// something else than was taken.
const QString kHoldKey = QStringLiteral("screen");

/// What the log names a refused start by: the recorder's error code, else what went wrong.
QString refusalCode(const std::exception_ptr &refused)
{
    // An exception_ptr shows its type only when it is rethrown. The empty catch-all lets every
    // other type fall through to the general description below.
    try {
        std::rethrow_exception(refused);
    } catch (const RecorderCallError &error) {
        return error.code();
    } catch (...) {
    }
    return async::describeFailure(refused);
}

} // namespace

// The progress object is created first because the meter and the ending take a reference to it.
// The hooks let the ending clear flags that belong to this class without knowing the class. No
// parts exist yet at this point, so nothing here may use them.
RecordingController::RecordingController(QObject *parent)
    : QObject(parent)
    , m_progress(new RecordingProgress(this))
    , m_meter(new RecordingLevelMeter(*m_progress, this))
    , m_ending(new RecordingEnding(*m_progress, *m_meter,
          { .dropToggles =
                  [this] {
                      m_pausing = false;
                      m_resuming = false;
                  },
              .freeStart = [this] { m_busy = false; } },
          this))
{
    // Connected in the shared constructor, so both ways of making the controller have the signals
    // wired before reattach() can cause any.
    connect(m_progress, &RecordingProgress::changed, this, async::guarded(kTag, this, &RecordingController::redraw));
    connect(m_ending, &RecordingEnding::changed, this, async::guarded(kTag, this, &RecordingController::redraw));
    connect(m_progress, &RecordingProgress::inputReported, this,
        async::guarded(kTag, [this](const DesktopRecordingInput &input) { m_input = input; }));
    connect(m_progress, &RecordingProgress::endedByHost, this,
        async::guarded(kTag, this, &RecordingController::onEndedByHost));
}

RecordingController::RecordingController(RecordingScreenParts parts, QObject *parent)
    : RecordingController(parent)
{
    // The parts must be set before the next line: a QCoro task starts running as soon as it is
    // called, and reattach() copies m_parts at its beginning.
    setParts(std::move(parts));
    async::spawn(reattach(), kTag);
}

// Releases the hold directly and not on the next turn, because a posted call would find its
// QPointer empty and do nothing. It does so only when the last value sent was a hold. The guard
// keeps an exception from leaving the destructor.
RecordingController::~RecordingController()
{
    if (m_holdSent && m_parts && m_parts->hold)
        async::guard(kTag, [&] { m_parts->hold->holdWhileRecording(kHoldKey, false); });
}

void RecordingController::componentComplete()
{
    async::guard(kTag, [&] {
        // A controller made with its parts has already begun its re-attach, so a second one is
        // prevented here. If viewParts() throws, the guard takes the exception, m_parts stays null
        // and the entry points do nothing.
        if (m_parts)
            return;
        setParts(viewParts());
        async::spawn(reattach(), kTag);
    });
}

// One shared copy serves the controller and its three helpers. A coroutine that holds the pointer
// keeps the parts alive after the controller is gone, which lets it finish its cleanup.
void RecordingController::setParts(RecordingScreenParts parts)
{
    m_parts = std::make_shared<RecordingScreenParts>(std::move(parts));
    m_progress->setParts(m_parts);
    m_meter->setParts(m_parts);
    m_ending->setParts(m_parts);
}

RecordingScreenParts RecordingController::viewParts()
{
    // The two ways of leaving are added here because they need the page's router. They read
    // m_route when called, so a route that QML sets later still works, and without a page or
    // router they do nothing.
    RecordingScreenParts parts = recordingScreenPartsFor(*this);
    QPointer<RecordingController> self(this);
    parts.goToDashboard = [self] {
        if (self && self->m_route && self->m_route->router())
            self->m_route->router()->go(QStringLiteral("/dashboard"));
    };
    parts.popOrGoHome = [self] {
        if (self && self->m_route && self->m_route->router())
            self->m_route->router()->popOrGoHome();
    };
    return parts;
}

router::RoutePage *RecordingController::route() const
{
    return m_route;
}

void RecordingController::setRoute(router::RoutePage *route)
{
    if (route == m_route)
        return;
    // Held as a QPointer, so a page destroyed before the controller reads as null.
    m_route = route;
    Q_EMIT routeChanged();
}

// With a label "A" the text is "녹음 입력: A", and with the microphone included it becomes "녹음 입력: A +
// 내 마이크".
QString RecordingController::inputText() const
{
    QString text = QStringLiteral("녹음 입력: ") + m_input.label;
    if (m_input.includeMicrophone)
        text += QStringLiteral(" + 내 마이크");
    return text;
}

// ---- entry points

void RecordingController::spawnGuarded(const std::function<QCoro::Task<void>()> &step)
{
    // A call that comes before the parts exist is dropped, not kept for later. The steps rely on
    // this and use m_parts without checking it.
    async::guard(kTag, [&] {
        if (m_parts)
            async::spawn(step(), kTag);
    });
}

void RecordingController::start()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runStart(); }); });
}

void RecordingController::pause()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runPause(); }); });
}

void RecordingController::resume()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runResume(); }); });
}

void RecordingController::completeAndSave()
{
    // Passing no title makes the ending ask the user for one. Only an end at the recorder's limit
    // brings its own title, in onEndedByHost.
    async::guard(kTag, [&] { spawnGuarded([this] { return m_ending->completeAndSave(std::nullopt); }); });
}

void RecordingController::requestBack()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runBack(); }); });
}

void RecordingController::selectInput()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runSelectInput(); }); });
}

void RecordingController::goToDashboard()
{
    async::guard(kTag, [&] {
        if (m_parts)
            m_parts->goToDashboard();
    });
}

// ---- state

void RecordingController::redraw()
{
    Q_EMIT changed();
    syncForceUpdateHold();
}

// Works out whether a forced update has to wait and passes it on only when the answer changed, so
// frequent redraws cost nothing. Idle and Finished do not hold by themselves, but a running save
// does in whatever state it is.
void RecordingController::syncForceUpdateHold()
{
    const bool hold
        = m_ending->saving() || state() == State::Recording || state() == State::Paused || state() == State::Finalizing;
    // Without parts or a gate m_holdSent is left alone, so a later redraw tries again.
    if (hold == m_holdSent || !m_parts || !m_parts->hold)
        return;
    // Recorded before the call is posted, so another redraw in the same turn does not post the
    // same value twice, and the destructor already knows that a hold is on its way.
    m_holdSent = hold;
    // Told after the current frame; a screen gone by then has released its hold in its destructor already.
    QPointer<RecordingController> self(this);
    RecordingHold *gate = m_parts->hold;
    async::postToNextTurn(async::guarded(kTag, [self, gate, hold] {
        if (self)
            gate->holdWhileRecording(kHoldKey, hold);
    }));
}

void RecordingController::onEndedByHost(bool atLimit)
{
    // An end the screen caused itself is neither told nor saved here: the flow that stopped the host goes on.
    if (m_ending->stoppingItself())
        return;
    // At the limit the save goes ahead with a title made from the current time, because no answer
    // can be waited for. If the title question is already open, completeAndSave returns at its
    // saving check and the user's answer finishes the save instead.
    if (atLimit) {
        async::spawn(m_ending->completeAndSave(formatters::recordingTitle(time::clock().now())), kTag);
        return;
    }
    // After any other end the session is kept and only the reason is told.
    m_parts->tell(m_progress->captureFailed() ? texts::captureFailed : texts::recorderEnded);
}

// ---- bringing a session up and keeping it going

QCoro::Task<void> RecordingController::reattach()
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    // Stays set until the host has answered, so runStart cannot create a second session beside one
    // that is about to be picked up again.
    m_busy = true;
    m_progress->subscribe();
    try {
        const std::optional<QString> userId = parts->signedInUserId();
        if (userId && !userId->isEmpty()) {
            QCoro::Task<std::optional<NativeRecordingSnapshot>> asking
                = parts->recorder->getSnapshot({ *userId, std::nullopt, std::nullopt, std::nullopt });
            const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
            // An idle recorder and a session of another user are both passed over. The owner is
            // compared once more on the answer itself.
            if (self && snapshot && snapshot->phase() != RecordingPhase::idle && snapshot->ownerUserId == *userId) {
                const std::optional<MediaUploadJobEntity> job
                    = parts->jobs->findRecordingJobByAsset(snapshot->assetId, *userId);
                // A session without a job for its asset could not be saved from here, so it is
                // left as it is and the screen stays idle.
                if (job) {
                    m_progress->keep({ snapshot->assetId, *userId, snapshot->filePath, job->mediaJobId.value() });
                    m_progress->take(*snapshot);
                    m_progress->startTicking();
                    // A session in another state, such as a paused one, gets its ids and ticking
                    // back but no meter start here.
                    if (state() == State::Recording)
                        m_meter->start();
                }
            }
        }
    } catch (...) {
        // A failed lookup is only logged. The flow goes on to clear m_busy, so the user can still
        // start a new recording.
        logFailure(QStringLiteral("세션 재접속 실패: "), std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    redraw();
}

QCoro::Task<void> RecordingController::runStart()
{
    // These checks and the flag set below run without an await between them, so a second press
    // cannot slip in.
    if (m_busy || m_choosingInput || state() != State::Idle)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    m_busy = true;
    redraw();

    // These values carry the outcome out of the try blocks, because C++ does not allow co_await
    // inside a catch handler and the cleanup has to await.
    bool hostStarted = false;
    RecordingScreenSession made;
    QString inputLabel;
    std::exception_ptr failure;
    std::exception_ptr refused;
    try {
        QCoro::Task<bool> asking = parts->consent->hasAiConsent();
        const bool consented = co_await std::move(asking);
        // Up to the creation of the asset there is nothing to undo, so these early returns need no
        // cleanup.
        if (!self)
            co_return;
        if (!consented) {
            QCoro::Task<bool> question = parts->askAiConsent();
            const bool accepted = co_await std::move(question);
            if (!self)
                co_return;
            if (!accepted) {
                QCoro::Task<void> declining = parts->consent->declineAiConsent();
                co_await std::move(declining);
                if (!self)
                    co_return;
                // Cleared before leave(), which emits changed, so the redraw it causes already
                // shows the screen as not busy.
                m_busy = false;
                m_ending->leave();
                parts->goToDashboard();
                co_return;
            }
            QCoro::Task<void> consenting = parts->consent->setAiConsent();
            co_await std::move(consenting);
            if (!self)
                co_return;
        }

        // Read only after the consent awaits, so the account used is the one signed in now. A
        // missing one throws to the outer handler, and the user is told texts::preparationFailed.
        const std::optional<QString> userId = parts->signedInUserId();
        if (!userId || userId->isEmpty())
            throw MessageError(texts::noAccount);
        // Each id goes into `made` as soon as it exists, so the cleanup knows how far the
        // preparation came. If createRecordingJob throws, for example, the asset id is set and the
        // job id is not, and only the asset is dropped.
        made.assetId = parts->assets->createRecordingAsset(*userId).assetId;
        made.owner = *userId;
        made.filePath = parts->assets->fileForAsset(*made.assetId, *userId);
        made.mediaJobId = parts->jobs->createRecordingJob(made.assetId, *made.filePath, userId).mediaJobId.value();
        m_progress->keep(made);
        m_ending->beginSession();

        // Copied because the log lines after the await need it, when m_input may have changed or
        // the controller may be gone.
        inputLabel = m_input.label;
        m_progress->setStartUnanswered(true);
        // The inner try tells a refusal by the host from a failure of the preparation around it.
        // Only a refusal is shown to the user with the recorder's own reason.
        try {
            QCoro::Task<NativeRecordingStartResult> starting
                = parts->recorder->start({ *made.assetId, *made.filePath, m_input, *made.owner, *made.assetId });
            co_await std::move(starting);
            hostStarted = true;
            log::write(kTag + QStringLiteral("시작: %1 (%2)").arg(*made.assetId, inputLabel));
        } catch (...) {
            refused = std::current_exception();
        }
        if (self)
            m_progress->setStartUnanswered(false);
        if (!refused) {
            // The host now records for a screen that no longer exists, so it has to be stopped
            // here. A refusal with the screen gone goes on to the cleanup below, which works from
            // `parts` and `made` alone.
            if (!self) {
                recording_capture::abandonStart(*parts, made, true);
                co_return;
            }
            m_progress->markRecording();
            m_progress->startTicking();
            m_progress->subscribe();
            QCoro::Task<void> refreshing = m_progress->refresh();
            co_await std::move(refreshing);
            if (!self)
                co_return;
            m_meter->start();
            m_busy = false;
            redraw();
            co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (refused) {
        // The host said no: nothing of the session may stay behind, and the screen is ready for another try.
        log::write(
            kTag + QStringLiteral("시작 거부: %1 (%2): %3").arg(*made.assetId, inputLabel, refusalCode(refused)));
        // Has its own try so that a job that cannot be discarded does not keep the capture from
        // being ended.
        try {
            parts->deletions->discard(*made.mediaJobId);
        } catch (...) {
            logFailure(QStringLiteral("준비 실패: "), std::current_exception());
        }
        QCoro::Task<void> finishing = recording_capture::finish(*parts, made, false, true);
        co_await std::move(finishing);
        if (!self)
            co_return;
        m_progress->forget();
        m_progress->resetToIdle();
        parts->tell(desktopRecordingError(refused));
        m_busy = false;
        redraw();
        co_return;
    }

    logFailure(QStringLiteral("준비 실패: "), failure);
    // When the host did start and a later step failed, such as the refresh, the asset and the job
    // are kept because the recording is running. Only the message and the busy flag are handled
    // then.
    if (!hostStarted) {
        if (made.mediaJobId) {
            try {
                parts->deletions->discard(*made.mediaJobId);
            } catch (...) {
                logFailure(QStringLiteral("준비 실패: "), std::current_exception());
            }
        }
        QCoro::Task<void> finishing = recording_capture::finish(*parts, made, false, true);
        co_await std::move(finishing);
        if (self) {
            m_progress->forgetAsset();
            m_progress->resetToIdle();
        }
    }
    if (!self)
        co_return;
    parts->tell(texts::preparationFailed);
    m_busy = false;
    redraw();
}

// Needs no QPointer of its own: runToggle gives no value once the controller is gone, and then
// m_parts is not touched.
QCoro::Task<void> RecordingController::runPause()
{
    if (state() != State::Recording || m_pausing)
        co_return;
    QCoro::Task<std::optional<std::exception_ptr>> pausing = runToggle(
        m_pausing, [](NativeRecordingService &recorder, QString asset) { return recorder.pause(asset); },
        QStringLiteral("일시정지: "));
    const std::optional<std::exception_ptr> failure = co_await std::move(pausing);
    // The outer optional says whether the controller is still there, the inner pointer whether the
    // step failed. A null pointer inside a filled optional means the pause worked.
    if (failure && *failure)
        m_parts->tell(texts::pauseFailed);
}

QCoro::Task<void> RecordingController::runResume()
{
    if (state() != State::Paused || m_resuming)
        co_return;
    // A recorder that has ended cannot be resumed, so the host is not asked and the state stays as
    // it is.
    if (m_progress->recorderEnded()) {
        m_parts->tell(texts::recorderEnded);
        co_return;
    }
    QCoro::Task<std::optional<std::exception_ptr>> resuming = runToggle(
        m_resuming, [](NativeRecordingService &recorder, QString asset) { return recorder.resume(asset); },
        QStringLiteral("재개: "));
    const std::optional<std::exception_ptr> failure = co_await std::move(resuming);
    if (failure && *failure)
        m_parts->tell(desktopRecordingError(*failure));
}

// `busy` refers to a member, so it may be written only after the check that the controller still
// exists. The step and the log text are taken by value and live in the coroutine for as long as it
// runs.
QCoro::Task<std::optional<std::exception_ptr>> RecordingController::runToggle(
    bool &busy, std::function<QCoro::Task<void>(NativeRecordingService &, QString)> step, QString logged)
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    busy = true;
    std::exception_ptr failure;
    try {
        const QString asset = m_progress->session().assetId.value_or(QString());
        QCoro::Task<void> stepping = step(*parts->recorder, asset);
        co_await std::move(stepping);
        log::write(kTag + logged + asset);
        // The new state is fetched from the host and not assumed. A refresh that throws is
        // reported like a failed step.
        if (self) {
            QCoro::Task<void> refreshing = m_progress->refresh();
            co_await std::move(refreshing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    busy = false;
    // Wrapped first: a bare exception_ptr given to the task would be taken as the task's own failure.
    co_return std::make_optional(failure);
}

QCoro::Task<void> RecordingController::runBack()
{
    if (state() == State::Finalizing)
        co_return;
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    if (state() == State::Finished) {
        // The ended session stays unsaved with its job; opening the screen again re-attaches it.
        parts->goToDashboard();
        co_return;
    }
    // With no recording to lose the page goes at once, without the question.
    if (state() == State::Idle || m_ending->leaving()) {
        parts->popOrGoHome();
        co_return;
    }
    QPointer<RecordingController> self(this);
    QCoro::Task<RecordingExitAction> asking = parts->askExit();
    const RecordingExitAction action = co_await std::move(asking);
    // The host records on while the question is open, and any answer but discard leaves the
    // session untouched.
    if (!self || action != RecordingExitAction::discard)
        co_return;
    QCoro::Task<void> discarding = m_ending->discard();
    co_await std::move(discarding);
    // When the host did not confirm the stop, discard() leaves the state as it was, so the page
    // stays and the user can try again.
    if (self && state() == State::Idle)
        parts->popOrGoHome();
}

QCoro::Task<void> RecordingController::runSelectInput()
{
    if (state() != State::Idle || m_busy || m_choosingInput)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    // Blocks runStart as well, so a recording cannot begin with the old input while the user is
    // still choosing.
    m_choosingInput = true;
    redraw();
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<DesktopRecordingInput>> asking = parts->chooseInput();
        const std::optional<DesktopRecordingInput> chosen = co_await std::move(asking);
        // Checked again because the state may have changed while the dialog was open. No choice
        // keeps the former input.
        if (self && chosen && state() == State::Idle && !m_busy)
            m_input = *chosen;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        parts->tell(desktopRecordingError(failure));
    m_choosingInput = false;
    redraw();
}

} // namespace tavoni
