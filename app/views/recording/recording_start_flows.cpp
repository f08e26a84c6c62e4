// The recording screen's flows that bring a session up and keep it going: re-attaching, start, pause, resume.

#include "app/views/recording/recording_controller.h"

#include "app/core/formatters.h"
#include "app/core/message_error.h"
#include "app/core/recording_hold.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/recording/desktop_recording_error.h"
#include "app/services/recording/native_recording_errors.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_intake.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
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

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace texts = recording_texts;
using namespace recording_flow;

namespace {

/// What the log names a refused start by: the recorder's error code, else what went wrong.
QString refusalCode(const std::exception_ptr &refused)
{
    // The exception is rethrown because its type can only be recovered by a catch clause. A
    // RecorderCallError gives its own code; anything else leaves the empty handler and gets the
    // general description below.
    try {
        std::rethrow_exception(refused);
    } catch (const RecorderCallError &error) {
        return error.code();
    } catch (...) {
    }
    return async::describeFailure(refused);
}

} // namespace

// Picks up a session the host still holds, for instance after the screen was opened anew. The ids
// are adopted only when the snapshot is not idle, belongs to the signed-in user and has an upload
// job for its asset. A failure is only logged, and the screen then becomes usable without a
// session.
QCoro::Task<void> RecordingController::reattach()
{
    // The controller may be destroyed during an await, so members are touched afterwards only
    // while this pointer is set. The shared parts are copied for the same reason: they stay valid
    // in the coroutine when m_parts is gone.
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    m_busy = true;
    subscribeToSnapshots();
    try {
        const std::optional<QString> userId = parts->signedInUserId();
        if (userId && !userId->isEmpty()) {
            // The session is not known yet, so only the user id is given and the other criteria
            // stay empty.
            QCoro::Task<std::optional<NativeRecordingSnapshot>> asking
                = parts->recorder->getSnapshot({ *userId, std::nullopt, std::nullopt, std::nullopt });
            const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
            if (self && snapshot && snapshot->phase() != RecordingPhase::idle && snapshot->ownerUserId == *userId) {
                const std::optional<MediaUploadJobEntity> job
                    = parts->jobs->findRecordingJobByAsset(snapshot->assetId, *userId);
                if (job) {
                    // The ids are set before applySnapshot, so the state it brings up already has
                    // its session. The level monitor depends on the m_state left by that call: a
                    // paused session gets the timer but no monitor.
                    m_owner = *userId;
                    m_assetId = snapshot->assetId;
                    m_mediaJobId = job->mediaJobId.value();
                    m_filePath = snapshot->filePath;
                    applySnapshot(*snapshot);
                    startTimer();
                    if (m_state == State::Recording)
                        startLevelMonitor();
                }
            }
        }
    } catch (...) {
        logFailure(QStringLiteral("세션 재접속 실패: "), std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    redraw();
}

// Goes through consent, then asset, file path and job, then the host's start. There are three ways
// out of the work: success returns inside the try block, a refusal by the host is kept in refused,
// and an error in the preparation is kept in failure. The last two are handled after the block,
// because C++ forbids co_await inside a catch handler and the clean-up has to await finishCapture.
QCoro::Task<void> RecordingController::runStart()
{
    // The flag is set before the first await, so a second press during the consent question or the
    // host's start returns here.
    if (m_busy || m_choosingInput || m_state != State::Idle)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    m_busy = true;
    redraw();

    bool hostStarted = false;
    // Filled step by step beside the members. Clean-up works from this copy, since the members
    // cannot be read once the screen is gone, and its empty fields show how far the preparation
    // came.
    Session made;
    QString inputLabel;
    std::exception_ptr failure;
    std::exception_ptr refused;
    try {
        QCoro::Task<bool> asking = parts->consent->hasAiConsent();
        const bool consented = co_await std::move(asking);
        // Nothing has been created up to the end of the consent part, so leaving here needs no
        // clean-up.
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
                // Declining consent ends the visit: the refusal is stored first, then the screen
                // is marked as leaving and released before the navigation.
                m_leaving = true;
                m_busy = false;
                redraw();
                parts->goToDashboard();
                co_return;
            }
            QCoro::Task<void> consenting = parts->consent->setAiConsent();
            co_await std::move(consenting);
            if (!self)
                co_return;
        }

        const std::optional<QString> userId = parts->signedInUserId();
        if (!userId || userId->isEmpty())
            throw MessageError(texts::noAccount);
        // The order is fixed by what each step needs: the file path is derived from the asset id,
        // and the job takes both the asset id and the path.
        made.assetId = parts->assets->createRecordingAsset(*userId).assetId;
        made.owner = *userId;
        m_assetId = made.assetId;
        m_owner = made.owner;
        m_lastRevision = -1;
        made.filePath = parts->assets->fileForAsset(*made.assetId, *userId);
        m_filePath = made.filePath;
        made.mediaJobId = parts->jobs->createRecordingJob(made.assetId, *made.filePath, userId).mediaJobId.value();
        m_mediaJobId = made.mediaJobId;
        m_ending = false;
        m_recorderEnded = false;

        // Copied now because both log lines below may run after the controller, and m_input with
        // it, is gone.
        inputLabel = m_input.label;
        // True only while the host's answer to start is outstanding; it is cleared for success and
        // refusal alike.
        m_startUnanswered = true;
        // The inner try keeps a refusal by the host apart from a preparation error, because the
        // two tell the user different things: the host's own reason or the general preparation
        // text.
        try {
            // The asset id is passed twice because it also serves as the host's session id.
            QCoro::Task<NativeRecordingStartResult> starting
                = parts->recorder->start({ *made.assetId, *made.filePath, m_input, *made.owner, *made.assetId });
            co_await std::move(starting);
            hostStarted = true;
            log::write(kTag + QStringLiteral("시작: %1 (%2)").arg(*made.assetId, inputLabel));
        } catch (...) {
            refused = std::current_exception();
        }
        if (self)
            m_startUnanswered = false;
        if (!refused) {
            // The host is recording but the screen is gone, so the capture has to be stopped and
            // its asset and job discarded. If the host refused instead, control goes on to the
            // refusal branch, which cleans up from the local copy and needs no controller.
            if (!self) {
                abandonStart(*parts, made, true);
                co_return;
            }
            // The screen shows the recording at once, but m_busy stays set until the first refresh
            // has ended and the level monitor runs.
            m_state = State::Recording;
            redraw();
            startTimer();
            subscribeToSnapshots();
            QCoro::Task<void> refreshing = refresh();
            co_await std::move(refreshing);
            if (!self)
                co_return;
            startLevelMonitor();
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
        // Tried on its own, so that a job that cannot be discarded does not keep the asset from
        // being discarded next. The job id is certainly set here, since start is called only after
        // the job was created.
        try {
            parts->deletions->discard(*made.mediaJobId);
        } catch (...) {
            logFailure(QStringLiteral("준비 실패: "), std::current_exception());
        }
        QCoro::Task<void> finishing = finishCapture(*parts, made, false, true);
        co_await std::move(finishing);
        if (!self)
            co_return;
        clearSession();
        resetToIdle();
        parts->tell(desktopRecordingError(refused));
        m_busy = false;
        redraw();
        co_return;
    }

    logFailure(QStringLiteral("준비 실패: "), failure);
    // The clean-up matches the progress made. If createRecordingJob throws, the asset id is set
    // and the job id is empty, so only the asset is discarded; without a signed-in user both are
    // empty and finishCapture returns at once.
    if (!hostStarted) {
        if (made.mediaJobId) {
            try {
                parts->deletions->discard(*made.mediaJobId);
            } catch (...) {
                logFailure(QStringLiteral("준비 실패: "), std::current_exception());
            }
        }
        QCoro::Task<void> finishing = finishCapture(*parts, made, false, true);
        co_await std::move(finishing);
        if (self) {
            m_assetId.reset();
            resetToIdle();
        }
    }
    if (!self)
        co_return;
    parts->tell(texts::preparationFailed);
    m_busy = false;
    redraw();
}

void RecordingController::abandonStart(const RecordingScreenParts &parts, const Session &session, bool hostStarted)
{
    // The screen went away while the host was starting: nobody is left to save this session.
    // Each step is tried on its own: a host that cannot stop (a capture without a whole frame) must not keep the
    // asset and the job alive.
    auto run = [](RecordingScreenParts parts, Session session, bool hostStarted) -> QCoro::Task<void> {
        // The lambda captures nothing and takes copies as parameters. Parameters live in the
        // coroutine frame, while captures would die with the lambda object when abandonStart
        // returns and the spawned task is still running.
        const QString failed = QStringLiteral("준비 중 화면 이탈 — 시작 거두기 실패: ");
        if (hostStarted) {
            try {
                QCoro::Task<NativeRecordingStopResult> stopping = parts.recorder->stop(*session.assetId);
                co_await std::move(stopping);
            } catch (...) {
                logFailure(failed, std::current_exception());
            }
        }
        try {
            QCoro::Task<void> finishing = finishCapture(parts, session, false, true);
            co_await std::move(finishing);
        } catch (...) {
            logFailure(failed, std::current_exception());
        }
        try {
            if (session.mediaJobId)
                parts.deletions->discard(*session.mediaJobId);
        } catch (...) {
            logFailure(failed, std::current_exception());
        }
    };
    async::spawn(run(parts, session, hostStarted), kTag);
}

// Closes a capture in one of two ways. Without acceptResult, or without a job to receive the
// result, the asset store finishes the asset and obeys discard. Otherwise the recorder's snapshot
// is handed to the job and discard plays no part. A session lacking its asset or owner is left
// alone.
QCoro::Task<void> RecordingController::finishCapture(
    RecordingScreenParts parts, Session session, bool acceptResult, bool discard)
{
    if (!session.assetId || !session.owner)
        co_return;
    if (!acceptResult || !session.mediaJobId) {
        parts.assets->finishCapture(*session.assetId, *session.owner, discard);
        co_return;
    }
    QCoro::Task<std::optional<NativeRecordingSnapshot>> asking
        = parts.recorder->getSnapshot({ *session.owner, session.filePath, session.assetId, session.assetId });
    const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
    // Without a snapshot there is nothing to hand to the job, so the caller gets an exception
    // instead of a silent success.
    if (!snapshot)
        throw MessageError(texts::resultUnconfirmed);
    if (!parts.jobs->acceptNativeRecordingResult(*session.mediaJobId, *snapshot))
        throw MessageError(texts::resultNotTaken);
}

// Asks the host for the current session and applies the answer. Failures are logged and not passed
// on, so runStart and runToggle can await it without treating a failed query as a failed start or
// pause.
QCoro::Task<void> RecordingController::refresh()
{
    // One query runs at a time. A second caller returns immediately and does not wait for the
    // answer to the first.
    if (m_refreshing || !m_assetId)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const Session asked = session();
    m_refreshing = true;
    try {
        QCoro::Task<std::optional<NativeRecordingSnapshot>> asking = parts->recorder->getSnapshot(
            { asked.owner.value_or(QString()), asked.filePath, asked.assetId, asked.assetId });
        const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
        if (self && snapshot)
            applySnapshot(*snapshot);
    } catch (...) {
        logFailure(QStringLiteral("상태 조회 실패: "), std::current_exception());
    }
    if (self)
        m_refreshing = false;
}

QCoro::Task<void> RecordingController::runPause()
{
    if (m_state != State::Recording || m_pausing)
        co_return;
    QCoro::Task<std::optional<std::exception_ptr>> pausing = runToggle(
        m_pausing, [](NativeRecordingService &recorder, QString asset) { return recorder.pause(asset); },
        QStringLiteral("일시정지: "));
    // An empty optional means the controller is gone. It is tested first, so m_parts is not
    // touched in that case; a present but null exception_ptr means the pause succeeded.
    const std::optional<std::exception_ptr> failure = co_await std::move(pausing);
    if (failure && *failure)
        m_parts->tell(texts::pauseFailed);
}

QCoro::Task<void> RecordingController::runResume()
{
    if (m_state != State::Paused || m_resuming)
        co_return;
    // An ended recorder cannot be resumed, so the user is told to save what exists and the host is
    // not called.
    if (m_recorderEnded) {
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

// Shared body of pause and resume: sets the caller's flag, runs the step on the current asset,
// then refreshes so that the new state comes from the host's snapshot and not from an assumption.
// It yields none when the controller is gone, a null pointer on success and the exception on
// failure.
QCoro::Task<std::optional<std::exception_ptr>> RecordingController::runToggle(
    bool &busy, std::function<QCoro::Task<void>(NativeRecordingService &, QString)> step, QString logged)
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    busy = true;
    std::exception_ptr failure;
    try {
        const QString asset = m_assetId.value_or(QString());
        QCoro::Task<void> stepping = step(*parts->recorder, asset);
        co_await std::move(stepping);
        log::write(kTag + logged + asset);
        if (self) {
            QCoro::Task<void> refreshing = refresh();
            co_await std::move(refreshing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    // The reference points into the controller, so it may be written only after the check above.
    busy = false;
    // Wrapped first: a bare exception_ptr given to the task would be taken as the task's own failure.
    co_return std::make_optional(failure);
}

} // namespace tavoni
